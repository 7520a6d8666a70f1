/*
 * Gives the virtual methods of SpeakerEngine default bodies, so a derived engine overrides just
 * the operations it supports. The bodies are coroutines that ignore their arguments and finish
 * without awaiting anything: lookups yield an empty optional, changes an AppAnswer with one shared
 * error text, and the recording calls a value from one helper. No state is kept between calls, so
 * their order does not matter.
 */
#include "engine/window/SpeakerEngine.hpp"

namespace kelvane {

namespace {

constexpr const char* appEngineNotAvailable = "Nicht verfügbar";
constexpr const char* appEngineNoRecording = "Aufnahme nicht verfügbar";

AppSampleRecording noSampleRecording()
{
    // Sets missingInput alone, so a plain state query gives the reason without touching error.
    AppSampleRecording out;
    out.missingInput = appEngineNoRecording;
    return out;
}

} // namespace

SpeakerEngine::Task<std::optional<SpeakerEngine::Bytes>> SpeakerEngine::speakerCards() { co_return std::nullopt; }

SpeakerEngine::Task<AppAnswer> SpeakerEngine::cloneSampleCheck(std::string, Path)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<AppAnswer> SpeakerEngine::voiceClone(std::string, Path, bool, bool)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<AppAnswer> SpeakerEngine::cloneDelete(std::string, std::string)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<AppAnswer> SpeakerEngine::clonePreview(std::string, std::string)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<AppAnswer> SpeakerEngine::setSpeakerMode(std::string)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<AppAnswer> SpeakerEngine::speakerSave(Bytes)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<AppAnswer> SpeakerEngine::speakerDelete(std::string)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

// Refused with or without a picture, so a removal fails here just as an upload does.
SpeakerEngine::Task<AppAnswer> SpeakerEngine::speakerPhoto(std::string, std::optional<Bytes>)
{
    co_return AppAnswer::withError(appEngineNotAvailable);
}

SpeakerEngine::Task<std::optional<SpeakerEngine::Path>> SpeakerEngine::speakerPhotoFile(std::string)
{
    co_return std::nullopt;
}

SpeakerEngine::Task<AppSampleRecording> SpeakerEngine::sampleRecording() { co_return noSampleRecording(); }

SpeakerEngine::Task<AppSampleRecording> SpeakerEngine::startSampleRecording()
{
    auto out = noSampleRecording();
    // A start that did not happen also reports the text in error, which tells it apart from the
    // state query.
    out.error = appEngineNoRecording;
    co_return out;
}

SpeakerEngine::Task<AppSampleRecording> SpeakerEngine::stopSampleRecording() { co_return noSampleRecording(); }

} // namespace kelvane
