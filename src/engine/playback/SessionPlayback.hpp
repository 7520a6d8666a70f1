#pragma once

// The playback app's state as the coupling hub hands it over: its song order becomes the lines
// the AI director's prompt lists, taken anew only when they differ from the ones in force. It
// is the session's PlaybackController in the session's role table: its operation enters the
// session's strand first. It sees the session only through its seam (Host), on the session's
// strand; the lines in force are the cue coordinator's.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/PlaybackController.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class CueCoordinator;

class SessionPlayback : public PlaybackController {
public:
    // What the playback asks of the session beyond the shared operations.
    struct Host : SessionHost {
        // None before the session's first prepare().
        virtual CueCoordinator* cueCoordinator() = 0;
    };

    // `executor`: the session's strand, where the role operation runs.
    SessionPlayback(Host& host, boost::asio::any_io_executor executor);
    SessionPlayback(const SessionPlayback&) = delete;
    SessionPlayback& operator=(const SessionPlayback&) = delete;

    // The role, from any executor. Before the first prepare() the state is let go: there is no
    // director to hand it to yet.
    Task<void> playbackChanged(PlaybackStatus state) override;

private:
    Host& host_;
    const boost::asio::any_io_executor executor_;
};

} // namespace kelvane
