// The session's side of the cues and their look-ahead (SessionCues): its seam, and the area made
// with the session, which the other session files feed directly. The cues are their own
// CueController.
#include "core/cues/CueCoordinator.hpp"
#include "core/records/LookaheadStatus.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"

namespace kelvane {

// Joins the cue area to its session. The host answers the area's questions from session state and
// sends its results back, while makeCues builds the host and then the area on top of it. A
// published cue takes three ways: out as an event, into the recording if one is running, and to
// the video speaker.
class LiveSession::Areas::CuesHost final : public LiveSessionHost<SessionCues::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    void emit(PipelineEvent event) override { session_.emit(std::move(event)); }
    const RunningOrder& runningOrder() override { return session_.storedRunningOrder(); }
    bool speechGateOpen() override { return session_.soundGate().speechOpen(); }
    bool live() const override { return session_.service_.live; }
    void publishCue(const Cue& cue) override
    {
        session_.emit(PipelineEvent::Cue{cue});
        // The recorder is optional, so a cue without one is just not recorded. The cue is stamped
        // with the audio end of the last chunk, which places it on the audio's time line and not
        // on the wall clock.
        if (auto recorder = session_.service_.recorder) recorder->noteCue(cue, session_.pipeline_.lastChunkAudioEnd);
        session_.videoSpeaker().noteSpeakerCue(cue);
    }
    std::function<void(const TokenUsage&, double)> usageHandler() override { return session_.cueUsageHandler(); }
};

void LiveSession::Areas::makeCues(LiveSession& session)
{
    // The area is handed a reference to the host, so the host must be made first and stay alive as
    // long as the area uses it.
    cuesHost_ = std::make_shared<CuesHost>(session);
    SessionCues::Setup setup{session.strand_,
                             session.config_.clock,
                             session.config_.glossaryURL,
                             session.config_.lookaheadClient,
                             session.config_.cueDirectorClient,
                             session.bibles()};
    cues_ = std::make_shared<SessionCues>(*cuesHost_, std::move(setup));
}

} // namespace kelvane
