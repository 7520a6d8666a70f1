/*
 * Supplies default coroutines that ignore their arguments and yield an empty optional for
 * settings, changes and preview alike.
 */
#include "engine/window/VideoSpeakerEngine.hpp"

namespace kelvane {

VideoSpeakerEngine::Task<std::optional<AppVideoSpeaker>> VideoSpeakerEngine::videoSpeaker() { co_return std::nullopt; }

VideoSpeakerEngine::Task<std::optional<AppVideoSpeaker>> VideoSpeakerEngine::videoSpeakerChange(
    std::optional<bool>, std::optional<std::string>)
{
    co_return std::nullopt;
}

// The bytes are not parsed, so malformed and valid JSON get the same answer.
VideoSpeakerEngine::Task<std::optional<AppVideoSpeaker>> VideoSpeakerEngine::videoSpeakerChange(Bytes)
{
    co_return std::nullopt;
}

VideoSpeakerEngine::Task<std::optional<VideoPreviewFrame>> VideoSpeakerEngine::videoSpeakerPreview()
{
    co_return std::nullopt;
}

} // namespace kelvane
