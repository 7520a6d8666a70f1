// The session's side of the input monitor, its meter holds and the test recording
// (SessionInputMonitor): its seam, the area made with the session, and what every input chunk
// goes through first.
#include <memory>

#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/sample_recording/SessionSampleRecording.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

// The monitor's way into the session. Each answer is read from the session at the time of the
// call, so the monitor holds no copy of its state that could go stale.
class LiveSession::Areas::InputMonitorHost final : public LiveSessionHost<SessionInputMonitor::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    bool live() const override { return session_.service_.live; }
    // Being live is not enough: between stopPipeline and the next startPipeline there is no run,
    // and the answer is false.
    bool pumpRuns() const override { return session_.service_.live && session_.pipeline_.run; }
    AudioSourcePtr makeAudioSource() override { return session_.makeAudioSource(); }
    void hearInputChunk(AudioChunk& chunk) override { session_.hearInputChunk(chunk); }
    void emit(PipelineEvent event) override { session_.emit(std::move(event)); }
    // More than a question: a yes also hands the monitor to listening. Setting startedMonitor is
    // what lets applyListening release it later, when listening is switched off or moves to a
    // voice.
    bool listeningKeepsMonitor() override
    {
        auto& listening = session_.listening_;
        if (!listening.on || listening.source != "input") return false;
        listening.startedMonitor = true;
        return true;
    }
    std::string inputDescription() const override
    {
        const auto& described = session_.pipeline_.audioInputDescription;
        return described.empty() ? session_.describeInput() : described;
    }
    SessionInputMonitor::Path dataFolder() const override { return session_.config_.settingsURL.parent_path(); }
};

void LiveSession::Areas::makeInputMonitor(LiveSession& session)
{
    // The host comes first because the monitor is created with a reference to it; it has to stay
    // in place as long as the monitor uses it.
    inputMonitorHost_ = std::make_shared<InputMonitorHost>(session);
    inputMonitor_ = SessionInputMonitor::create(*inputMonitorHost_, session.strand_, session.tasks_);
}

SessionInputMonitor& LiveSession::inputMonitor() { return *areas_->inputMonitor_; }

void LiveSession::hearInputChunk(AudioChunk& chunk)
{
    // The gain changes the samples in place and comes first, so the tap, the listener, the
    // interface outputs and the test recording get the adjusted sound. runPump passes the same
    // chunk on, so the recognizer and the recorder get it too.
    applyInputGain(chunk.samples, settings().inputGainDb);
    if (pipeline_.inputTap) pipeline_.inputTap(chunk);
    if (listening_.on && listening_.source == "input" && listening_.sink) listening_.sink->push(chunk);
    areas_->interfaceOutputs_->feedOriginal(chunk);
    if (areas_->sampleRecording_) areas_->sampleRecording_->feed(chunk);
}

} // namespace kelvane
