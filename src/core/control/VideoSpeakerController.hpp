#pragma once

// Speaker recognition from the stage video ("Sprecher über das Bild"): its settings with their
// status and the latest preview. The defaults answer as a session without the picture.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/speakers/VideoPreviewFrame.hpp"

namespace kelvane {

class VideoSpeakerController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~VideoSpeakerController() = default;

    virtual Task<Bytes> videoSpeakerJSON();
    virtual Task<Bytes> setVideoSpeaker(Bytes json);
    // The latest preview of the stage video with the faces found; none without a picture.
    virtual Task<std::optional<VideoPreviewFrame>> videoPreview();
};

using VideoSpeakerControllerPtr = std::shared_ptr<VideoSpeakerController>;

} // namespace kelvane
