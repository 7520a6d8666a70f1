#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvane {

// Why a capture device could not be opened; what() is the German text of the log line.
class DeviceInputError : public std::runtime_error {
public:
    enum class Kind { selectFailed, noDevice, noAudioUnit, noFormat, converter, other };

    static DeviceInputError selectFailed(std::int32_t status);
    static DeviceInputError noDevice();
    static DeviceInputError noAudioUnit();
    static DeviceInputError noFormat();
    static DeviceInputError converter();
    // Any other failure of the capture layer, with its own description.
    static DeviceInputError other(std::string description);

    Kind kind() const noexcept { return kind_; }
    std::int32_t status() const noexcept { return status_; }

private:
    DeviceInputError(Kind kind, std::string text, std::int32_t status = 0);
    Kind kind_;
    std::int32_t status_;
};

} // namespace kelvane
