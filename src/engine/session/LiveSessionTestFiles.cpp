// The session's side of the test files (SessionTestFiles, the session's TestFilesController):
// its seam.
#include <algorithm>

#include "core/cues/CueCoordinator.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/test_files/SessionTestFiles.hpp"

namespace kelvane {

// Lets the test-file area read and steer a session through a narrow interface: each call goes
// straight to the session's current service, pipeline or cue state, so nothing is cached here. The
// factory below builds this adapter and then the area that works through it.
class LiveSession::Areas::TestFilesHost final : public LiveSessionHost<SessionTestFiles::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    bool live() const override { return session_.service_.live; }
    std::string inputKind() const override { return session_.inputKind(); }
    AudioSourcePtr ownInput() const override
    {
        // Null once the start source has been overridden, so the configured source is offered only
        // while it is still the one in use.
        return session_.pipeline_.startSourceOverridden ? nullptr : session_.config_.audioSource;
    }
    void takeSettingsInput() override
    {
        session_.pipeline_.startSourceOverridden = true;
        describeInput();
    }
    void describeInput() override { session_.pipeline_.audioInputDescription = session_.describeInput(); }
    double replayPosition() const override
    {
        const auto& pipeline = session_.pipeline_;
        // With replayFrom 60, timeBase 100 and lastChunkAudioEnd 112.5 the position is 72.5. The
        // clamp keeps it at replayFrom while the last chunk still lies before the time base.
        return pipeline.replayFrom + std::max(0.0, pipeline.lastChunkAudioEnd - pipeline.timeBase);
    }
    void setReplayFrom(double seconds) override { session_.pipeline_.replayFrom = seconds; }
    Task<void> start() override { return session_.start(); }
    Task<void> stop() override { return session_.stop(); }
    Task<void> restartPipeline(double from) override { return session_.restartPipeline(from); }
    void cuesSeek(bool back) override
    {
        if (const auto& cues = session_.areas_->cues_->coordinator()) cues->seek(back);
    }
};

void LiveSession::Areas::makeTestFiles(LiveSession& session)
{
    // The area is given a reference to the host, so the host has to exist first.
    testFilesHost_ = std::make_shared<TestFilesHost>(session);
    testFiles_ =
        std::make_shared<SessionTestFiles>(*testFilesHost_, session.strand_, session.config_.settingsURL.parent_path());
}

} // namespace kelvane
