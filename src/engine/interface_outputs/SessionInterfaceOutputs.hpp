#pragma once

// The audio-interface outputs of the live session, over its one InterfaceOutputController: the
// controller's inputs from the settings and the service, the languages the output holds as
// listeners, the lane taps it plays, the online platform's audio, the status with its delay
// figures, and the web document.
//
// An area of the live session: it sees the session only through its Host, on the engine
// strand. The controller logs from its pump and its sinks; those lines are posted to `strand`,
// holding the area weakly.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/InterfaceOutputsController.hpp"
#include "core/records/Clock.hpp"
#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/records/Scene.hpp"
#include "core/settings/InterfaceOutputSettings.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class InterfaceOutputController;
class InterfaceSink;
class LaneTap;
class OutputDeviceProvider;
struct AudioChunk;
struct LaneTiming;
struct OutputDeviceInfo;
struct PipelineEvent;

class SessionInterfaceOutputs final : public InterfaceOutputsController,
                                      public std::enable_shared_from_this<SessionInterfaceOutputs> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the outputs read of the service and its voice lanes, as it is at the moment.
    struct Service {
        bool live = false;
        bool paused = false;
        Scene scene = Scene::pause;
        // The scene the phones are shown (the sound gate's song during a spoken scene).
        Scene visitorScene = Scene::pause;
        // The sermon language's code.
        std::string source;
        ResourceLevel resources = ResourceLevel::green;
        bool inputMonitorRunning = false;
        // Languages that can have a voice lane.
        std::set<std::string> laneCapable;
        // The running lanes by language, each with its 48 kHz interface tap.
        std::map<std::string, std::shared_ptr<LaneTap>> lanes;
    };

    struct Host : SessionHost {
        virtual Service service() const = 0;
        // Holds the input monitor for the sermon line outside a service, or lets go.
        virtual void holdInput(bool on) = 0;
        virtual Task<void> startLane(std::string code) = 0;
        // Stops the language's lane unless somebody else still hears it.
        virtual Task<void> releaseLaneIfUnheard(std::string code) = 0;
        // The service's languages after a line became a listener.
        virtual Task<void> updateActiveLanguages() = 0;
        virtual void emit(PipelineEvent event) = 0;
        // Saves the settings with these outputs and keeps them, saved or not; the error of a
        // failed save, which the outputs tell in their own words.
        virtual std::optional<std::string> storeInterfaceOutput(const InterfaceOutputSettings& next) = 0;
    };

    // How the controller is made, on first use; none: the machine's PulseAudio devices and sinks.
    struct Devices {
        // Without audio the outputs stay off and report nothing.
        bool audioEnabled = true;
        std::shared_ptr<OutputDeviceProvider> provider;
        std::function<std::shared_ptr<InterfaceSink>()> makeSink;
        ClockPtr clock;
    };

    // The outputs as the session sees them.
    struct Runtime {
        // Languages the output holds as a listener, and when each was last held or let go.
        std::set<std::string> heldCodes;
        std::map<std::string, double> lastHeldAt;
        // Recent first-audio starts of the main line's sentences, for the latency measurement.
        struct Start {
            std::int64_t seq = 0;
            double position = 0;
            std::optional<double> synthesized;
            double written = 0;
        };
        std::deque<Start> starts;
        std::set<std::int64_t> measuredSeqs;
        std::deque<double> latencies;
        std::deque<double> pathLatencies;
        std::int64_t measured = 0;
        std::optional<InterfaceOutputStatus> lastStatus;
        // The tap that feeds the main line; a new one starts a new stream clock.
        std::shared_ptr<LaneTap> feed;
        // The online output is on: the lines play the platform's audio.
        bool online = false;
        // The output holds the input monitor for its sermon line.
        bool holdsInput = false;
    };

    // `host` outlives the area.
    static std::shared_ptr<SessionInterfaceOutputs> create(Host& host, boost::asio::any_io_executor strand,
                                                           Devices devices);
    struct Private {};
    SessionInterfaceOutputs(Private, Host& host, boost::asio::any_io_executor strand, Devices devices);
    ~SessionInterfaceOutputs();

    // Made on first use.
    InterfaceOutputController& controller();
    // None before its first use.
    InterfaceOutputController* existingController() const { return controller_.get(); }
    std::vector<OutputDeviceInfo> devices();

    // Whether a running audio-interface line plays the language's voice.
    bool carries(const std::string& code) const;
    // When a line last held or let go of the language; none when none ever did.
    std::optional<double> lastHeldAt(const std::string& code) const;
    // The sermon's original to the lines that play it; nothing before the controller is made.
    void feedOriginal(const AudioChunk& chunk);
    // Closes every line; nothing before the controller is made.
    void closeAll();
    // The controller, the held languages, the taps and the status after a change of the
    // settings or the service.
    Task<void> refresh();
    // Enables the interface taps of the lanes the lines play and hands them to the controller.
    void updateTaps();
    Task<void> setOnline(bool on);
    std::vector<std::string> onlineLanguages() const;
    void feedOnline(const std::string& code, std::span<const float> samples, double rate);
    Task<std::optional<InterfaceOutputStatus>> save(InterfaceOutputSettings next);
    // A change of the settings: one log line for what the lines play, then refresh().
    Task<void> noteChange(InterfaceOutputSettings old);
    // The role, from any executor; each enters the session's strand first: the document, and
    // its change as change() makes it.
    Task<Bytes> interfaceOutputJSON() override;
    Task<Bytes> setInterfaceOutput(Bytes json) override;
    // The web route's change: throws ControllerError::badRequest on a bad document.
    Task<std::string> change(std::string body);
    std::string document();
    std::optional<InterfaceOutputStatus> status() const;
    InterfaceOutputStatus::State state() const;
    void publishStatus(bool force);
    void publishLevel();
    void recordStart(const LaneTiming& timing, std::optional<double> synthesized);
    void measureLatency();
    // A new service measures afresh.
    void resetMeasurements();
    const Runtime& runtime() const { return state_; }

private:
    std::optional<std::string> languageProblem(const std::string& code, const Service& service) const;

    Host& host_;
    const boost::asio::any_io_executor strand_;
    const Devices devices_;
    std::shared_ptr<InterfaceOutputController> controller_;
    Runtime state_;
};

} // namespace kelvane
