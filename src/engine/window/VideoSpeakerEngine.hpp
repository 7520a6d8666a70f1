#pragma once

// Speaker recognition from the stage video as the desktop's video page drives it: the settings
// with their status, changes and the latest preview. The defaults answer as an engine without
// the picture: nothing to show.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/settings/VideoSpeakerSettings.hpp"
#include "core/speakers/VideoPreviewFrame.hpp"
#include "core/speakers/VideoSpeakerStatus.hpp"

namespace kelvane {

struct AppVideoSpeaker {
    VideoSpeakerSettings settings;
    VideoSpeakerStatus status;
    // The NDI runtime for the picture could be loaded.
    bool ndiAvailable = false;
    bool operator==(const AppVideoSpeaker&) const = default;
};

class VideoSpeakerEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~VideoSpeakerEngine() = default;

    virtual Task<std::optional<AppVideoSpeaker>> videoSpeaker();
    virtual Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(std::optional<bool> enabled,
                                                                    std::optional<std::string> ndiSource);
    // A JSON object with some of the settings.
    virtual Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(Bytes json);
    virtual Task<std::optional<VideoPreviewFrame>> videoSpeakerPreview();
};

using VideoSpeakerEnginePtr = std::shared_ptr<VideoSpeakerEngine>;

} // namespace kelvane
