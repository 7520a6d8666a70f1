// The address monitor's loop: when passes run, what a pass stores, and what an ended loop or
// pass leaves alone. Time is the manual clock; probes answer from tables on loopback names.

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// Stands in for the system's network watch. The constructor puts the model's callback into the
// fixture's slot, so a test reports a network change by calling pathChanged().
struct ManualPathWatch final : PathWatch {
    std::function<void()> changed;
    std::function<void()>* slot;
    ManualPathWatch(std::function<void()> c, std::function<void()>* s) : changed(std::move(c)), slot(s)
    {
        *slot = changed;
    }
    // Empties the slot so that no test can call into a monitor that is gone. The slot must
    // therefore outlive the watch.
    ~ManualPathWatch() override { *slot = nullptr; }
};

// Runs the real monitor on fake probes. probeMutex guards the tables, the counter and the held
// timers, because the test changes them while probes may be reading them. With holdProbes set,
// each new probe parks on a timer until releaseProbes().
struct MonitorFixture : AppModelFixture {
    std::mutex probeMutex;
    std::map<std::string, std::vector<std::string>> dns;
    std::set<std::string> answering;
    int probes = 0;
    bool holdProbes = false;
    std::vector<std::shared_ptr<asio::steady_timer>> heldProbes;
    std::vector<OwnAddress> own{{"eth0", "Ethernet", "127.0.0.1"}};
    std::function<void()> pathChanged;

    // The model's monitor holds a watch that points into this fixture.
    // Probes still under way finish while the tables they read are here.
    ~MonitorFixture() override
    {
        // The model belongs to the base class and would otherwise be destroyed after pathChanged,
        // leaving the watch's destructor to write into a dead member.
        model.reset();
        // Holding has to end before the release, or a probe starting just after it would park with
        // nobody left to wake it.
        locked([&] { holdProbes = false; });
        releaseProbes();
        settle();
    }

    AppModel& makeMonitored()
    {
        auto s = setup();
        s.addressChecker =
            AddressChecker{[this](std::string host) -> asio::awaitable<std::vector<std::string>> {
                               std::lock_guard lock(probeMutex);
                               // An unlisted host gets an empty list, which operator[] also
                               // inserts. The lookup thus writes to the map.
                               co_return dns[host];
                           },
                           [this](std::string url, std::optional<std::string>) -> asio::awaitable<bool> {
                               std::shared_ptr<asio::steady_timer> timer;
                               {
                                   std::lock_guard lock(probeMutex);
                                   // Counting and parking happen under one lock. A test that sees
                                   // the new count knows that the timer is already in heldProbes
                                   // and that a release will find it.
                                   ++probes;
                                   if (holdProbes) {
                                       // A deadline of time_point::max() never comes, so only
                                       // cancel() ends this wait.
                                       timer = std::make_shared<asio::steady_timer>(
                                           co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
                                       heldProbes.push_back(timer);
                                   }
                               }
                               // The wait runs after the lock is given up. Otherwise
                               // releaseProbes() could not take the mutex to cancel the timer.
                               if (timer) {
                                   try {
                                       // Cancelling surfaces as a system_error. Here it only means
                                       // "go on", so it is swallowed and the probe answers
                                       // normally.
                                       co_await timer->async_wait(asio::use_awaitable);
                                   } catch (const boost::system::system_error&) {
                                   }
                               }
                               // The table is read after the hold, so a held probe answers by what
                               // the table says at its release, not at its start.
                               std::lock_guard lock(probeMutex);
                               co_return answering.contains(url);
                           }};
        s.ownAddresses = [this] { return own; };
        s.localName = [] { return std::optional<std::string>(); };
        s.pathWatch = [this](std::function<void()> changed) {
            return std::make_unique<ManualPathWatch>(std::move(changed), &pathChanged);
        };
        return make(std::move(s));
    }
    // Changes what the probes see while they may run.
    template <class F> void locked(F change)
    {
        std::lock_guard lock(probeMutex);
        change();
    }
    int probeCount()
    {
        std::lock_guard lock(probeMutex);
        return probes;
    }
    // Timers must not be used from two threads at once, so the cancelling is posted to io. The
    // call returns before it has happened, and tests follow it with until() or settle().
    void releaseProbes()
    {
        asio::post(io, [this] {
            std::lock_guard lock(probeMutex);
            for (auto& t : heldProbes) t->cancel();
            heldProbes.clear();
        });
    }
    AddressConfig config(std::string publicAddress = "", int port = 8080, bool running = true)
    {
        return AddressConfig{std::move(publicAddress), port, running, std::nullopt};
    }
};

// run() begins the pass before it returns, which is why checking() and the entries can be tested
// without waiting. Only the statuses and the time need the probe's answer.
TEST_F(MonitorFixture, FirstPassRunsAtOnceAndStoresStatusesAndTime)
{
    answering = {"http://127.0.0.1:8080"};
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    EXPECT_TRUE(monitor.checking());
    ASSERT_EQ(monitor.entries().size(), 1u);
    EXPECT_EQ(monitor.entries()[0].id, "ip-eth0");
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    EXPECT_EQ(monitor.statuses().at("ip-eth0"), AddressStatus::of(AddressStatus::Case::reachable));
    EXPECT_EQ(monitor.lastCheck(), clock->now());
    EXPECT_FALSE(monitor.hint());
    EXPECT_EQ(monitor.passes(), 1u);
}

// Two checkNow() calls and one network change arrive while the first probe is held. They must add
// up to a single second pass, due one second after the first: nothing at 0.99 s, a pass at 1.00 s,
// and no third one within the next 5 s.
TEST_F(MonitorFixture, SignalsDuringAPassCollapseIntoOnePassASecondLater)
{
    holdProbes = true;
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    ASSERT_TRUE(until([&] { return probeCount() == 1; }));
    monitor.checkNow();
    monitor.checkNow();
    ASSERT_TRUE(pathChanged);
    pathChanged();
    releaseProbes();
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    EXPECT_EQ(monitor.passes(), 1u);
    clock->advance(0.99);
    EXPECT_EQ(monitor.passes(), 1u);
    clock->advance(0.01);
    EXPECT_EQ(monitor.passes(), 2u);
    EXPECT_TRUE(monitor.checking());
    releaseProbes();
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    clock->advance(5);
    EXPECT_EQ(monitor.passes(), 2u);
}

// The clock stands still while a pass runs, so the gaps are exact: nothing after 59 s, the second
// pass at 60 s, the third 60 s later.
TEST_F(MonitorFixture, IdleLoopPassesOnceAMinute)
{
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    clock->advance(59);
    EXPECT_EQ(monitor.passes(), 1u);
    clock->advance(1);
    EXPECT_EQ(monitor.passes(), 2u);
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    clock->advance(60);
    EXPECT_EQ(monitor.passes(), 3u);
}

TEST_F(MonitorFixture, StoppedServerFillsEntriesEmptiesStatusesAndStillSetsTheTime)
{
    answering = {"http://127.0.0.1:8080"};
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    // Set by hand so that the stopped pass has a hint to clear.
    monitor.setHint(AddressHint{AddressHint::Severity::error, "alt", std::nullopt});
    // Moves the clock off the first pass's time. Without this step lastCheck() would match even if
    // the stopped pass never set it.
    clock->advance(3);
    monitor.run(config("", 8080, false));
    EXPECT_FALSE(monitor.checking());
    EXPECT_EQ(monitor.entries().size(), 1u);
    EXPECT_TRUE(monitor.statuses().empty());
    EXPECT_FALSE(monitor.hint());
    EXPECT_EQ(monitor.lastCheck(), clock->now());
    // The one probe is from the first run. With the server stopped the pass finishes inside run()
    // and asks nothing.
    EXPECT_EQ(probeCount(), 1);
}

TEST_F(MonitorFixture, EndingTheLoopDuringAPassKeepsTheOldResults)
{
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    // These are copies, so they still hold the first pass's results when compared at the end.
    const auto statuses = monitor.statuses();
    const auto last = monitor.lastCheck();
    // The address now answers, unlike in the first pass. If the ended pass still stored its
    // result, the statuses would differ from the copy.
    locked([&] {
        holdProbes = true;
        answering = {"http://127.0.0.1:8080"};
    });
    clock->advance(60);
    ASSERT_TRUE(until([&] { return probeCount() == 2; }));
    EXPECT_TRUE(monitor.checking());
    monitor.stop();
    EXPECT_FALSE(monitor.checking());
    releaseProbes();
    settle();
    EXPECT_EQ(monitor.statuses(), statuses);
    EXPECT_EQ(monitor.lastCheck(), last);
    // Without a loop "Prüfen" does nothing.
    monitor.checkNow();
    EXPECT_EQ(monitor.passes(), 2u);
    EXPECT_FALSE(monitor.looping());
}

// Both loops use the id "ip-eth0", so a late answer from the old one could overwrite the new one.
// Only port 9090 is listed as answering: the old probe for 8080 comes back negative, and
// "reachable" proves that the newer result stands.
TEST_F(MonitorFixture, ANewConfigurationStartsANewLoopAtOnceAndTheOldAnswerIsDropped)
{
    holdProbes = true;
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    ASSERT_TRUE(until([&] { return probeCount() == 1; }));
    monitor.run(config("", 9090));
    EXPECT_EQ(monitor.passes(), 2u);
    EXPECT_EQ(monitor.entries()[0].port, 9090);
    ASSERT_TRUE(until([&] { return probeCount() == 2; }));
    locked([&] { answering = {"http://127.0.0.1:9090"}; });
    releaseProbes();
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    settle();
    EXPECT_EQ(monitor.statuses().at("ip-eth0"), AddressStatus::of(AddressStatus::Case::reachable));
    // "Prüfen" reaches the newer loop.
    clock->advance(1);
    locked([&] { holdProbes = false; });
    monitor.checkNow();
    EXPECT_EQ(monitor.passes(), 3u);
}

// Reaching the limit ends the pass without a result, so lastCheck() stays empty. The probe
// released afterwards must not add a status either.
TEST_F(MonitorFixture, APassWithoutAnswerEndsAfterItsLimit)
{
    holdProbes = true;
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config());
    ASSERT_TRUE(until([&] { return probeCount() == 1; }));
    clock->advance(AddressMonitor::passLimit);
    EXPECT_FALSE(monitor.checking());
    EXPECT_FALSE(monitor.lastCheck());
    releaseProbes();
    settle();
    EXPECT_TRUE(monitor.statuses().empty());
}

TEST_F(MonitorFixture, BannerWarnsWithAReachableInterfaceAndErrsWithout)
{
    dns["kirche.example"] = {"10.9.9.9"};
    answering = {"http://127.0.0.1:8080"};
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(config("kirche.example"));
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    ASSERT_TRUE(monitor.hint());
    EXPECT_EQ(monitor.hint()->severity, AddressHint::Severity::warning);
    EXPECT_EQ(monitor.hint()->alternativeURL, std::string("http://127.0.0.1:8080"));
    EXPECT_EQ(monitor.statuses().at("domain"), AddressStatus::otherIP("10.9.9.9", "127.0.0.1"));
    // The server card shows the alternative, the QR code keeps the visitor address.
    EXPECT_EQ(m.openableBase(), "http://127.0.0.1:8080");

    locked([&] { answering.clear(); });
    clock->advance(60);
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    ASSERT_TRUE(monitor.hint());
    EXPECT_EQ(monitor.hint()->severity, AddressHint::Severity::error);
    EXPECT_FALSE(monitor.hint()->alternativeURL);

    // An IPv4 public address gives no domain entry and so no banner.
    monitor.run(config("127.0.0.1"));
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    EXPECT_FALSE(monitor.hint());
}

TEST_F(MonitorFixture, TheOnlineEntryIsNeverProbed)
{
    auto& m = makeMonitored();
    auto& monitor = m.addresses();
    monitor.run(AddressConfig{"", 8080, true, std::string("https://live.example")});
    ASSERT_TRUE(until([&] { return !monitor.checking(); }));
    EXPECT_EQ(monitor.statuses().at("online"), AddressStatus::of(AddressStatus::Case::unknown));
    // The single probe belongs to the eth0 entry. The online entry is listed with status unknown.
    EXPECT_EQ(probeCount(), 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
