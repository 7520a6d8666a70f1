// The session's side of the audio-interface outputs (SessionInterfaceOutputs, the session's
// InterfaceOutputsController): the service and lanes they read, the input hold, the lanes they
// start and let go, the events and the settings save. The other session files call the area.
#include "core/voice/LaneTiming.hpp"
#include "core/voice/OutputDeviceInfo.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/InterfaceOutputController.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

// Links the audio-interface outputs to the session. The area reads a snapshot of the service and
// its lanes through the host, and calls back to hold the input, start or release lanes, emit
// events and store its settings. The session keeps ownership of the lanes and settings; the area
// only asks for changes.
class LiveSession::Areas::InterfaceOutputsHost final : public LiveSessionHost<SessionInterfaceOutputs::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    SessionInterfaceOutputs::Service service() const override
    {
        // Filled afresh on each call and returned by value, so it does not follow later changes;
        // the area must ask again after a lane starts or stops.
        SessionInterfaceOutputs::Service out;
        out.live = session_.service_.live;
        out.paused = session_.service_.paused;
        out.scene = session_.service_.scene;
        out.visitorScene = session_.service_.visitorScene;
        out.source = session_.service_.source.rawValue;
        out.resources = session_.resources_.level;
        out.inputMonitorRunning = session_.areas_->inputMonitor_->running();
        out.laneCapable = session_.languages_.laneCapable;
        // Only running lanes are listed, each with its tap, whereas laneCapable also names
        // languages without a lane at the moment.
        for (const auto& [code, lane] : session_.languages_.lanes) out.lanes.emplace(code, lane.ifTap);
        return out;
    }
    // The hold goes by the name "original", so releasing it must use the same name.
    void holdInput(bool on) override { session_.areas_->inputMonitor_->hold("original", on); }
    Task<void> startLane(std::string code) override { return session_.startLane(std::move(code)); }
    Task<void> releaseLaneIfUnheard(std::string code) override
    {
        return session_.releaseLaneIfUnheard(std::move(code));
    }
    Task<void> updateActiveLanguages() override { return session_.updateActiveLanguages(); }
    void emit(PipelineEvent event) override { session_.emit(std::move(event)); }
    std::optional<std::string> storeInterfaceOutput(const InterfaceOutputSettings& next) override
    {
        // The change is made on a copy, which is saved and then installed through
        // setSettingsStore() as a whole.
        SettingsStore copy = session_.stores_.settings;
        copy.settings().interfaceOutput = next;
        std::optional<std::string> failure;
        try {
            copy.save();
        } catch (const std::exception& e) {
            // A failed save is returned as text and not thrown. The new setting still applies to
            // this session, but the file was not written as asked.
            failure = e.what();
        }
        session_.setSettingsStore(std::move(copy));
        return failure;
    }
};

void LiveSession::Areas::makeInterfaceOutputs(LiveSession& session)
{
    // The area gets the host by reference, so this order must stay.
    interfaceOutputsHost_ = std::make_shared<InterfaceOutputsHost>(session);
    interfaceOutputs_ = SessionInterfaceOutputs::create(*interfaceOutputsHost_, session.strand_,
                                                        {session.config_.audioEnabled, session.config_.outputDevices,
                                                         session.config_.interfaceSink, session.config_.clock});
}

// Dereferences the area without a check, so makeInterfaceOutputs() must have run before the first
// call.
SessionInterfaceOutputs& LiveSession::interfaceOutputs() { return *areas_->interfaceOutputs_; }

} // namespace kelvane
