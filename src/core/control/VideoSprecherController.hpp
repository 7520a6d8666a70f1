#pragma once

// Speaker recognition from the stage video ("Sprecher über das Bild"): its settings with their
// status and the latest preview. The defaults answer as a session without the picture.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/speakers/VideoVorschauBild.hpp"

namespace kelvane {

class VideoSprecherController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~VideoSprecherController() = default;

    virtual Task<Bytes> videoSprecherJSON();
    virtual Task<Bytes> setVideoSprecher(Bytes json);
    // The latest preview of the stage video with the faces found; none without a picture.
    virtual Task<std::optional<VideoVorschauBild>> videoVorschau();
};

using VideoSprecherControllerPtr = std::shared_ptr<VideoSprecherController>;

} // namespace kelvane
