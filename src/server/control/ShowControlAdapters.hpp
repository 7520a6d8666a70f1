#pragma once

// The show-control adapters as they run with the session: the OSC listener with its status
// sender, the RossTalk line server and the Vuvezivir button push, started from the settings
// and restarted only where a setting of theirs changed. Every OSC message and RossTalk line
// becomes a ControlCommand carried out on the target; the newest session status goes back out
// as one OSC bundle of the values that changed and as Vuvezivir button styles.
//
// An actor on its own strand: every operation enters it first, and all state below is touched
// only there. It is reentrant at its waits (a command waiting for the session lets the next
// message in). The listeners and the feed hold it weakly.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include "core/control/ControlTarget.hpp"
#include "core/net/GuestNetwork.hpp"
#include "core/records/Clock.hpp"
#include "core/records/LogLevel.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/util/TaskGroup.hpp"
#include "server/control/ControlAdapters.hpp"
#include "server/control/OSCMessage.hpp"
#include "server/control/OSCSender.hpp"
#include "server/control/OSCServer.hpp"
#include "server/control/RossTalkServer.hpp"
#include "server/control/VuvezivirPush.hpp"

namespace kelvane {

class SessionStatusController;

class ShowControlAdapters;
using ShowControlAdaptersPtr = std::shared_ptr<ShowControlAdapters>;

class ShowControlAdapters final : public ControlAdapters, public std::enable_shared_from_this<ShowControlAdapters> {
public:
    // Callable from any thread; must not block.
    using Log = std::function<void(LogLevel, std::string)>;
    // Waits the given seconds on the monotonic clock; a cancelled wait returns quietly.
    using Sleep = std::function<Task<void>(double seconds)>;

    static constexpr std::size_t commandLimit = 20;
    // The wait after a session event before the status is asked for.
    static constexpr double statusDelay = 0.25;

    struct Options {
        // Seconds since 1970 for the command lines; by default the wall clock.
        ClockPtr wall;
        // The feed's wait; by default a steady timer.
        Sleep sleep;
        // The pusher's timing (the debounce and retry interval stay the standard ones unless a
        // test changes them).
        VuvezivirPush::Timing vuvezivir;
        // The status detail's time of day "HH:mm:ss"; by default local time.
        std::function<std::string(double)> timeOfDay;
    };

    static ShowControlAdaptersPtr create(boost::asio::any_io_executor executor, ControlTargetPtr target,
                                         GuestNetworkPtr guest, Log log, Options options);

    struct Private {};
    ShowControlAdapters(Private, boost::asio::any_io_executor executor, ControlTargetPtr target, GuestNetworkPtr guest,
                        Log log, Options options);

    Task<ControlSettings> currentSettings() override;
    Task<void> apply(ControlSettings settings) override;
    Task<void> stop() override;
    Task<ControlAdaptersStatus> status() override;
    Task<std::string> test(ControlAdapterKind kind) override;
    Task<void> observe(std::shared_ptr<SessionStatusController> session) override;
    // Feeds the statuses of the stream, each at once.
    Task<void> observeStatuses(AsyncStream<SessionInfo> statuses);

    Task<void> restartOSC();
    Task<void> restartRossTalk();
    Task<void> restartVuvezivir();
    // Keeps the status and sends it on to OSC and Vuvezivir.
    Task<void> push(SessionInfo status);
    // None when sent or nothing had to go; else the failure text.
    Task<std::optional<std::string>> sendStatus(SessionInfo status, bool force);
    // "OK" or "ERR " and the message; recorded either way.
    Task<std::string> handleOSC(OSCMessage message);
    Task<std::string> handleLine(std::string line);

    // The mean text latency of the active languages that have one, to one decimal; 0 without.
    static double statusLatency(const SessionInfo& status);

private:
    using Kind = ControlAdapterKind;
    template <typename Listener> Task<std::optional<int>> startListener(Kind kind, std::shared_ptr<Listener> server,
                                                                        std::string_view label, std::int64_t requested);
    Task<std::string> handle(Kind kind, std::function<ControlCommand()> parse);
    void record(Kind kind, std::string text);
    std::function<bool(const ControlSender&)> senderFilter() const;
    Task<SessionInfo> testStatus();
    Task<void> feedFrom(std::shared_ptr<SessionStatusController> session);
    Task<void> feedStatuses(AsyncStream<SessionInfo> statuses);
    double wallNow() const;

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const ControlTargetPtr target_;
    const GuestNetworkPtr guest_;
    const Log log_;
    const Options options_;
    TaskGroup feed_;

    // On the strand.
    ControlSettings settings_;
    OSCServerPtr osc_;
    OSCSenderPtr oscSender_;
    RossTalkServerPtr rossTalk_;
    VuvezivirPushPtr vuvezivir_;
    std::map<Kind, bool> running_;
    std::map<Kind, std::int64_t> ports_;
    std::map<Kind, std::vector<ControlLogLine>> commands_;
    std::map<Kind, std::string> adapterErrors_;
    bool oscStatusFailing_ = false;
    // Counts stop(): a start that was under way when the adapters stopped does not keep its
    // listener.
    std::uint64_t stops_ = 0;
    std::optional<SessionInfo> lastStatus_;
    struct OSCSent {
        std::optional<std::int64_t> onAir;
        std::optional<Scene> scene;
        std::optional<std::int64_t> listeners;
        std::optional<double> latency;
    } oscSent_;
};

} // namespace kelvane
