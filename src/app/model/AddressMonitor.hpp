#pragma once

// Whether each address under which phones reach the server leads to this computer and gets
// an answer there. The monitor works in passes while a page that lists the addresses is on
// screen (run() to stop()): one at once, one after every change of the machine's network
// addresses, one a minute and one per checkNow(). Signals that come during a pass or in the
// second after it collapse into one more pass, so two passes are at least a second apart.
// A pass probes every address at the same time on the engine's executor; the checker gives
// up on a name after 3 s and on a probe after 2 s, and a pass that still has no answer after
// passLimit seconds ends without storing anything, so the loop never hangs.
//
// Thread safety: a QObject of the GUI thread; every field is read and written there. The
// checker runs on the executor, its answer comes back as a queued call that is dropped when
// its loop or its pass is no longer the current one.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/pipeline/TimerClock.hpp"
#include "engine/online/AddressCheck.hpp"
#include "engine/online/AddressChecker.hpp"
#include "engine/online/AddressEntry.hpp"
#include "engine/online/OwnAddress.hpp"

namespace kelvane {

// The input of a loop: a change of any field starts a new one.
struct AddressConfig {
    std::string publicAddress;
    int port = 8080;
    bool serverRunning = false;
    std::optional<std::string> onlineAddress;
    bool operator==(const AddressConfig&) const = default;
};

// Something that calls back after every change of the machine's network addresses until it
// is destroyed.
class PathWatch {
public:
    virtual ~PathWatch() = default;
};
using PathWatchFactory = std::function<std::unique_ptr<PathWatch>(std::function<void()> changed)>;
// The kernel's address and link notices (rtnetlink), read on the GUI thread; none when the
// socket cannot be opened.
std::unique_ptr<PathWatch> makeNetlinkPathWatch(std::function<void()> changed);

struct AddressMonitorSetup {
    boost::asio::any_io_executor executor;
    TimerClockPtr clock;
    // None: AddressChecker::live().
    std::optional<AddressChecker> checker;
    // None: OwnAddress::current() and AddressEntry::localName().
    std::function<std::vector<OwnAddress>()> ownAddresses;
    std::function<std::optional<std::string>()> localName;
    // None: the netlink watch.
    PathWatchFactory pathWatch;
};

class AddressMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr double tickInterval = 60;
    static constexpr double passGap = 1;
    static constexpr double passLimit = 6;

    explicit AddressMonitor(QObject* parent = nullptr);
    ~AddressMonitor() override;
    // Until set up, run() does nothing.
    void setUp(AddressMonitorSetup setup);

    const std::vector<AddressEntry>& entries() const { return entries_; }
    const std::map<std::string, AddressStatus>& statuses() const { return statuses_; }
    bool checking() const { return checking_; }
    // Seconds since 1970.
    const std::optional<double>& lastCheck() const { return lastCheck_; }
    const std::optional<AddressHint>& hint() const { return hint_; }
    void setHint(std::optional<AddressHint> hint);
    // A loop runs.
    bool looping() const { return loop_ != 0; }
    std::uint64_t passes() const { return passes_; }

    // Starts the loop for `config`, ending a running one first; its first pass runs at once.
    // The same configuration again changes nothing.
    void run(const AddressConfig& config);
    // Ends the loop; a pass under way stores nothing.
    void stop();
    // One more pass of the running loop; nothing without one.
    void checkNow();

    // The banner for a finished pass, from the entries and their statuses.
    static std::optional<AddressHint> bannerFor(const std::vector<AddressEntry>& entries,
                                                const std::map<std::string, AddressStatus>& statuses);

Q_SIGNALS:
    void entriesChanged();
    void statusesChanged();
    void checkingChanged();
    void lastCheckChanged();
    void hintChanged();

private:
    void signal();
    void startPass();
    void finishPass(std::uint64_t loop, std::uint64_t pass, std::optional<std::map<std::string, AddressStatus>> result);
    void endPass();
    void scheduleTick();
    void setEntries(std::vector<AddressEntry> entries);
    void setStatuses(std::map<std::string, AddressStatus> statuses);
    void setChecking(bool checking);
    void setLastCheck(std::optional<double> at);

    AddressMonitorSetup setup_;
    bool ready_ = false;

    std::vector<AddressEntry> entries_;
    std::map<std::string, AddressStatus> statuses_;
    bool checking_ = false;
    std::optional<double> lastCheck_;
    std::optional<AddressHint> hint_;

    // The running loop's number (0: none) and configuration; each loop and each pass gets a
    // fresh number, so a late answer of an ended one is recognised and dropped.
    std::uint64_t loop_ = 0;
    std::uint64_t nextLoop_ = 0;
    AddressConfig config_;
    std::uint64_t pass_ = 0;
    std::uint64_t passes_ = 0;
    bool passRunning_ = false;
    bool pausing_ = false;
    bool signalWaiting_ = false;
    std::vector<OwnAddress> passOwn_;
    ClockTimerPtr tick_;
    ClockTimerPtr gap_;
    ClockTimerPtr limit_;
    std::unique_ptr<PathWatch> watch_;
};

} // namespace kelvane
