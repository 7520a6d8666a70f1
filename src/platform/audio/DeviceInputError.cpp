#include "platform/audio/DeviceInputError.hpp"

namespace kelvane {

DeviceInputError::DeviceInputError(Kind kind, std::string text, std::int32_t status)
    : std::runtime_error(std::move(text)), kind_(kind), status_(status)
{
}

DeviceInputError DeviceInputError::selectFailed(std::int32_t status)
{
    return {Kind::selectFailed, "Gerät nicht wählbar, Status " + std::to_string(status), status};
}
DeviceInputError DeviceInputError::noDevice() { return {Kind::noDevice, "Gerät nicht gefunden"}; }
DeviceInputError DeviceInputError::noAudioUnit() { return {Kind::noAudioUnit, "kein Audio-Unit"}; }
DeviceInputError DeviceInputError::noFormat() { return {Kind::noFormat, "Gerät liefert kein Format"}; }
DeviceInputError DeviceInputError::converter() { return {Kind::converter, "Umwandlung nicht möglich"}; }
DeviceInputError DeviceInputError::other(std::string description) { return {Kind::other, std::move(description)}; }

} // namespace kelvane
