#pragma once

// Speaker recognition from the stage video as the desktop's video page drives it: the settings
// with their status, changes and the latest preview. The defaults answer as an engine without
// the picture: nothing to show.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/settings/VideoSprecherSettings.hpp"
#include "core/speakers/VideoSprecherStatus.hpp"
#include "core/speakers/VideoVorschauBild.hpp"

namespace kelvane {

struct AppVideoSprecher {
    VideoSprecherSettings settings;
    VideoSprecherStatus status;
    // The NDI runtime for the picture could be loaded.
    bool ndiAvailable = false;
    bool operator==(const AppVideoSprecher&) const = default;
};

class VideoSprecherEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~VideoSprecherEngine() = default;

    virtual Task<std::optional<AppVideoSprecher>> videoSprecher();
    virtual Task<std::optional<AppVideoSprecher>> videoSprecherAendern(std::optional<bool> enabled,
                                                                       std::optional<std::string> ndiSource);
    // A JSON object with some of the settings.
    virtual Task<std::optional<AppVideoSprecher>> videoSprecherAendern(Bytes json);
    virtual Task<std::optional<VideoVorschauBild>> videoSprecherVorschau();
};

using VideoSprecherEnginePtr = std::shared_ptr<VideoSprecherEngine>;

} // namespace kelvane
