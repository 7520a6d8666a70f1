// The session's side of the playback app's state (SessionPlayback, the session's
// PlaybackController): its seam.
#include "core/cues/CueCoordinator.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/playback/SessionPlayback.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

class LiveSession::Areas::PlaybackHost final : public LiveSessionHost<SessionPlayback::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    CueCoordinator* cueCoordinator() override { return session_.areas_->cues_->coordinator().get(); }
};

void LiveSession::Areas::makePlayback(LiveSession& session)
{
    playbackHost_ = std::make_shared<PlaybackHost>(session);
    playback_ = std::make_shared<SessionPlayback>(*playbackHost_, session.strand_);
}

} // namespace kelvane
