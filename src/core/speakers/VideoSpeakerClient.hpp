#pragma once

// The LLM picture and text judge of the speaker recognition by picture: who speaks into the
// microphone in this camera picture, and whether a transcript sentence announces a change.
// Implementations keep no state between requests and may serve several at once.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/speakers/SpeakerTextExpectation.hpp"
#include "core/speakers/VideoVerdict.hpp"

namespace kelvane {

struct VideoFrameRequest {
    // JPEG of the close-up camera now.
    std::string picture;
    // JPEG reference pictures of the current and the previous speaker.
    std::optional<std::string> current;
    std::optional<std::string> previous;
    // A hint about the speaker, possibly empty.
    std::string hint;
};

struct SpeakerTextRequest {
    // Earlier sentences, oldest first.
    std::vector<std::string> earlier;
    std::string sentence;
};

class VideoSpeakerClient {
public:
    virtual ~VideoSpeakerClient() = default;

    virtual std::string name() const = 0;
    // Cheap: the session asks it on every tick.
    virtual bool isAvailable() const = 0;
    // Both throw TranslationError or the HTTP client's error.
    virtual boost::asio::awaitable<VideoVerdict> frame(VideoFrameRequest request) = 0;
    virtual boost::asio::awaitable<SpeakerTextExpectation> text(SpeakerTextRequest request) = 0;
};

using VideoSpeakerClientPtr = std::shared_ptr<VideoSpeakerClient>;

} // namespace kelvane
