#include "core/control/SpeakerController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

namespace {

using SpeakerBytes = SpeakerController::Bytes;

SpeakerController::Task<SpeakerBytes> speakerFeatureUnavailable(const char* text)
{
    throw ControllerError::unavailable(text);
    co_return SpeakerBytes{};
}

constexpr const char* speakersMissing = "Sprecherkarten nicht verfügbar";
constexpr const char* cloneMissing = "Stimme klonen nicht verfügbar";

} // namespace

SpeakerController::Task<SpeakerBytes> SpeakerController::speakersJSON() { co_return R"({"profiles":[]})"; }

SpeakerController::Task<SpeakerBytes> SpeakerController::saveSpeaker(Bytes)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::deleteSpeaker(std::string)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::setSpeakerMode(std::string)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::enrollSpeaker(std::string, Bytes, std::string)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::enrollSpeakerLive(std::string, double)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::cloneSpeakerVoice(std::string, Bytes, std::string, bool, bool,
                                                                           std::optional<double>, std::optional<double>)
{
    co_return co_await speakerFeatureUnavailable(cloneMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::checkCloneSample(std::string, Bytes, std::string,
                                                                          std::optional<double>, std::optional<double>)
{
    co_return co_await speakerFeatureUnavailable(cloneMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::deleteSpeakerClone(std::string, std::string)
{
    co_return co_await speakerFeatureUnavailable(cloneMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::setSpeakerPhoto(std::string, Bytes)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::deleteSpeakerPhoto(std::string)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<std::optional<SpeakerController::Path>> SpeakerController::speakerPhotoFile(std::string)
{
    co_return std::nullopt;
}

SpeakerController::Task<SpeakerBytes> SpeakerController::importSpeakers(Bytes)
{
    co_return co_await speakerFeatureUnavailable(speakersMissing);
}

SpeakerController::Task<SpeakerBytes> SpeakerController::speakerCardsJSON() { co_return "[]"; }

} // namespace kelvane
