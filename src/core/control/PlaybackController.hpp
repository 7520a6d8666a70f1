#pragma once

// The playback app's state as the coupling hub took it (a full state or a new position); its
// song order feeds the AI director. The default ignores it.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "core/coupling/PlaybackState.hpp"

namespace kelvane {

class PlaybackController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~PlaybackController() = default;

    virtual Task<void> playbackChanged(PlaybackStatus status);
};

using PlaybackControllerPtr = std::shared_ptr<PlaybackController>;

} // namespace kelvane
