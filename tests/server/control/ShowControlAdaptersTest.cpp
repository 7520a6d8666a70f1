/*
 * Drives one ShowControlAdapters object by hand on a single io_context, with a fake session, fake
 * clocks and sleeps that return at once. Settings go in through apply, session states through push
 * or observe, and command lines through handleLine or a real TCP client. What comes out is read
 * from status(), the collected log, datagrams on a loopback socket and the requests a fake HTTP
 * server recorded. Nothing runs between the calls: the adapters make progress only while a test
 * runs the io_context, so the order of run, push and receive calls is part of each test.
 */
#include "server/control/ShowControlAdapters.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/control/ControlError.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/ManualClock.hpp"
#include "server/control/OSC.hpp"
#include "server/control/OSCSender.hpp"
#include "server/control/RossTalkClient.hpp"
#include "server/control/SessionControlTarget.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using asio::ip::udp;

// Members are destroyed in reverse order, so the adapters go before the log, the clock and the
// io_context that they use. The callbacks handed over in the constructor capture this, which is
// why the rig has to outlive the adapters.
struct AdaptersRig {
    asio::io_context io;
    std::shared_ptr<FakeLiveSessionController> session = std::make_shared<FakeLiveSessionController>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1'700'000'000.0);
    std::vector<std::pair<LogLevel, std::string>> logged;
    // Counts calls of options.sleep only; the sleep given to Vuvezivir below is a separate one and
    // leaves this at its value.
    int sleeps = 0;
    ShowControlAdaptersPtr adapters;

    explicit AdaptersRig(GuestNetworkPtr guest = nullptr)
    {
        ShowControlAdapters::Options options;
        options.wall = clock;
        // Ignores the duration and finishes at once, so waits inside the adapters cost no real
        // time and only the count shows that they took place.
        options.sleep = [this](double) -> asio::awaitable<void> {
            ++sleeps;
            co_return;
        };
        options.vuvezivir.wall = clock;
        options.vuvezivir.monotonic = clock;
        options.vuvezivir.sleep = [](double) -> asio::awaitable<void> { co_return; };
        // A fixed text in place of the local time, so that a detail such as "zuletzt 10:11:12" can
        // be compared exactly, whatever the time zone.
        options.timeOfDay = [](double) { return std::string("10:11:12"); };
        adapters = ShowControlAdapters::create(
            io.get_executor(), std::make_shared<SessionControlTarget>(ControllerRoles::of(session)), std::move(guest),
            [this](LogLevel level, std::string text) { logged.emplace_back(level, std::move(text)); }, options);
    }

    // Until the task ends: the listeners never run out of work.
    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    // Being no template, this overload is the one chosen for awaitable<void>; the template above
    // takes those with a result.
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    // Asking runs the io_context too, so other handlers that are ready may run along with the
    // question.
    ControlAdaptersStatus status() { return run(adapters->status()); }
};

// Both listeners on ports the system picks.
ControlSettings adaptersListening()
{
    // Port 0 lets test runs in parallel avoid each other; the real port has to be read from
    // status() after apply.
    ControlSettings s;
    s.oscEnabled = true;
    s.oscPort = 0;
    s.rossTalkEnabled = true;
    s.rossTalkPort = 0;
    return s;
}

// OSC listening, its status sent to `receiver` on loopback; RossTalk off.
ControlSettings adaptersSendingStatusTo(const udp::socket& receiver)
{
    // The receiver must already be bound, since its local port becomes the status target.
    ControlSettings s = adaptersListening();
    s.rossTalkEnabled = false;
    s.oscStatusHost = "127.0.0.1";
    s.oscStatusPort = receiver.local_endpoint().port();
    return s;
}

asio::awaitable<std::string> adaptersReceive(udp::socket& socket)
{
    // Larger than any UDP payload, so a datagram is never cut off; it is then shrunk to the bytes
    // received. The wait has no time limit of its own, so callers expect a datagram or check
    // available() first.
    std::string data(65536, '\0');
    udp::endpoint from;
    const std::size_t n = co_await socket.async_receive_from(asio::buffer(data), from, asio::use_awaitable);
    data.resize(n);
    co_return data;
}

TEST(ShowControlAdapters, RossTalkLinesDriveTheSessionAndAreNoted)
{
    AdaptersRig rig;
    rig.run(rig.adapters->apply(adaptersListening()));
    auto status = rig.status();
    // These two stop the test on failure because the port is dereferenced further down.
    ASSERT_TRUE(status.rosstalk.running);
    ASSERT_TRUE(status.rosstalk.port);
    EXPECT_EQ(status.rosstalk.detail, "0 Clients verbunden");
    EXPECT_TRUE(status.osc.running);
    EXPECT_EQ(status.osc.detail, "ohne Statusmeldungen");
    // One line for each of the two listeners that came up.
    EXPECT_EQ(rig.logged.size(), 2u);

    // The German command and the umlaut are both normalised: the session gets scene:fuerbitten and
    // the list notes "scene fuerbitten".
    EXPECT_EQ(rig.run(rig.adapters->handleLine("szene Fürbitten")), "OK");
    // A known command without support is answered with ERR, never reaches the session's calls, and
    // is noted with its error text.
    EXPECT_EQ(rig.run(rig.adapters->handleLine("voice Anna")), "ERR voice wird noch nicht unterstützt");
    EXPECT_EQ(rig.run(rig.adapters->handleLine("glossar add Hallelujah")), "OK");
    // The same word in another letter case counts as a duplicate: the answer is still OK, but one
    // entry and one write remain.
    EXPECT_EQ(rig.run(rig.adapters->handleLine("glossar add hallelujah")), "OK");
    // The session is not live yet, so toggle becomes start.
    EXPECT_EQ(rig.run(rig.adapters->handleLine("toggle")), "OK");
    EXPECT_EQ(rig.session->glossaryEntries().size(), 1u);
    EXPECT_EQ(rig.session->glossaryWrites(), 1);
    EXPECT_EQ(rig.session->controlCalls(), (std::vector<std::string>{"scene:fuerbitten", "start"}));
    status = rig.status();
    std::vector<std::string> texts;
    // Glossary commands are noted by length alone, without the word itself: Hallelujah gives "10
    // Zeichen". The duplicate is noted as well, although it wrote nothing.
    for (const auto& line : status.rosstalk.lastCommands) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"scene fuerbitten", "ERR voice wird noch nicht unterstützt",
                                               "glossary add (10 Zeichen)", "glossary add (10 Zeichen)", "start"}));
    EXPECT_EQ(status.rosstalk.lastCommands[0].t, 1'700'000'000.0);

    // Over the wire, and the self-test.
    const auto port = *status.rosstalk.port;
    // The closure is a temporary that lives until the end of this whole statement. As rig.run
    // finishes the coroutine within it, the captured references stay valid. Only EXPECT works in
    // here, because ASSERT contains a plain return, which a coroutine may not have.
    rig.run([&]() -> asio::awaitable<void> {
        auto client = RossTalkClient::create(rig.io.get_executor(), "127.0.0.1", port);
        EXPECT_EQ(co_await client->send("pause", std::chrono::seconds(3)), "OK");
        EXPECT_EQ(co_await client->send("tanz", std::chrono::seconds(3)), "ERR unbekannter Befehl tanz");
        co_await client->close();
    }());
    EXPECT_EQ(rig.run(rig.adapters->test(ControlAdapterKind::rosstalk)),
              "RossTalk antwortet auf TCP " + std::to_string(port) + " mit OK");
    // Without a status host the OSC test can only confirm the listener, and its text says so.
    EXPECT_EQ(rig.run(rig.adapters->test(ControlAdapterKind::osc)),
              "OSC lauscht auf UDP " + std::to_string(*status.osc.port) + "; kein Statusziel eingetragen");

    // The 21st command drops the oldest.
    for (int i = 0; i < 20; ++i) rig.run(rig.adapters->handleLine("hints x"));
    // The 20 new commands fill the list by themselves, so everything noted before them is gone.
    // The last entry reads "1 Zeichen" for the argument x.
    status = rig.status();
    EXPECT_EQ(status.rosstalk.lastCommands.size(), 20u);
    EXPECT_EQ(status.rosstalk.lastCommands.back().text, "hints (1 Zeichen)");

    rig.run(rig.adapters->stop());
    status = rig.status();
    EXPECT_FALSE(status.rosstalk.running);
    EXPECT_FALSE(status.osc.running);
    // Stopping closes the listeners but keeps the command history.
    EXPECT_EQ(status.rosstalk.lastCommands.size(), 20u);
}

TEST(ShowControlAdapters, AppliesOnlyWhatChanged)
{
    AdaptersRig rig;
    auto settings = adaptersListening();
    rig.run(rig.adapters->apply(settings));
    const auto first = rig.status();
    // The log is the measure here: a listener that starts writes a line. It is emptied before each
    // apply so that the count belongs to that call alone.
    rig.logged.clear();
    rig.run(rig.adapters->apply(settings));
    EXPECT_TRUE(rig.logged.empty());
    // A change of the senders restarts both listeners, not Vuvezivir.
    settings.allowedSenders = {"10.0.0.5"};
    rig.run(rig.adapters->apply(settings));
    EXPECT_EQ(rig.logged.size(), 2u);
    rig.logged.clear();
    settings.oscStatusPort = 9100;
    rig.run(rig.adapters->apply(settings));
    // Only the OSC side depends on the status port, so one line appears and RossTalk stays as it
    // was.
    ASSERT_EQ(rig.logged.size(), 1u);
    EXPECT_TRUE(rig.logged[0].second.starts_with("OSC lauscht auf UDP "));
    settings.oscEnabled = false;
    rig.logged.clear();
    rig.run(rig.adapters->apply(settings));
    // Switching a listener off writes no line; that it happened shows only in the status.
    EXPECT_TRUE(rig.logged.empty());
    const auto off = rig.status();
    EXPECT_FALSE(off.osc.running);
    EXPECT_FALSE(off.osc.port);
    EXPECT_TRUE(off.rosstalk.running);
    EXPECT_EQ(first.osc.enabled, true);
    rig.run(rig.adapters->stop());
}

TEST(ShowControlAdapters, APortInUseIsReportedAndTriedAgainAtTheNextApply)
{
    AdaptersRig rig;
    // Held by a pointer so that the port can be given back in the middle of the test. The system
    // picks a free port, and the adapters are then told to use that same one.
    auto taken = std::make_unique<udp::socket>(rig.io, udp::endpoint(udp::v6(), 0));
    const int port = taken->local_endpoint().port();
    ControlSettings settings;
    settings.oscEnabled = true;
    settings.oscPort = port;
    // The failure does not come out of apply as an exception; it ends up in the status and, with
    // the same text, in the log.
    rig.run(rig.adapters->apply(settings));
    auto status = rig.status();
    EXPECT_TRUE(status.osc.enabled);
    EXPECT_FALSE(status.osc.running);
    EXPECT_FALSE(status.osc.port);
    const std::string expected = "OSC-Port " + std::to_string(port) + " lässt sich nicht öffnen: Port belegt";
    EXPECT_EQ(status.osc.lastError, expected);
    ASSERT_EQ(rig.logged.size(), 1u);
    EXPECT_EQ(rig.logged[0], std::make_pair(LogLevel::error, expected));
    taken.reset();
    // The settings are the same as before, yet this is not skipped as in the test above: a
    // listener that is wanted but not running is tried again.
    rig.run(rig.adapters->apply(settings));
    status = rig.status();
    EXPECT_TRUE(status.osc.running);
    EXPECT_EQ(status.osc.port, port);
    // A successful start also clears the old error.
    EXPECT_EQ(status.osc.lastError, std::nullopt);
    rig.run(rig.adapters->stop());
}

TEST(ShowControlAdapters, TheStatusGoesOutAsOneBundleOfWhatChanged)
{
    AdaptersRig rig;
    // Declared after the rig, so the socket is closed before its io_context is destroyed.
    udp::socket receiver(rig.io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto settings = adaptersSendingStatusTo(receiver);
    rig.run(rig.adapters->apply(settings));

    SessionInfo status;
    status.live = true;
    status.scene = Scene::sermon;
    status.listeners = 12;
    // The third entry alone has its last flag false, and its latency of 9.0 does not count. What
    // remains is rounded to one decimal place, giving 1.3 from 1.24 and 1.31.
    status.languages = {LanguageStatus("en", "English", false, true, true, 0, 0, 1.24, std::nullopt, ""),
                        LanguageStatus("fr", "Français", false, true, true, 0, 0, 1.31, std::nullopt, ""),
                        LanguageStatus("uk", "Українська", false, true, false, 0, 0, 9.0, std::nullopt, "")};
    EXPECT_DOUBLE_EQ(ShowControlAdapters::statusLatency(status), 1.3);
    rig.run(rig.adapters->push(status));
    const auto all = OSC::parse(rig.run(adaptersReceive(receiver)));
    // The comparison covers the order within the bundle as well. The latency is narrowed to float
    // because OSC carries it in 32 bits, where 1.3 differs from the double.
    const std::vector<OSCMessage> expected{
        {"/kelvanelive/live", {ControlArgument::integer(1)}},
        {"/kelvanelive/scene", {ControlArgument::string("predigt")}},
        {"/kelvanelive/listeners", {ControlArgument::integer(12)}},
        {"/kelvanelive/latency", {ControlArgument::floating(static_cast<float>(1.3))}}};
    EXPECT_EQ(all, expected);

    // Nothing changed: nothing goes out; then the pause alone.
    rig.run(rig.adapters->push(status));
    // Live stays true, but a paused session is reported as live 0. Had the unchanged push above
    // sent anything, that datagram would be the first in the queue and the comparison below would
    // fail on it.
    status.paused = true;
    rig.run(rig.adapters->push(status));
    const auto paused = OSC::parse(rig.run(adaptersReceive(receiver)));
    EXPECT_EQ(paused, (std::vector<OSCMessage>{{"/kelvanelive/live", {ControlArgument::integer(0)}}}));

    // The test sends everything again.
    const auto text = rig.run(rig.adapters->test(ControlAdapterKind::osc));
    EXPECT_TRUE(text.ends_with("; Status an 127.0.0.1:" + std::to_string(settings.oscStatusPort) + " geschickt"))
        << text;
    // All four values come, although none has changed since the last datagram: the test does not
    // compare with what was sent before.
    EXPECT_EQ(OSC::parse(rig.run(adaptersReceive(receiver))).size(), 4u);
    EXPECT_EQ(rig.status().osc.detail, "Status an 127.0.0.1:" + std::to_string(settings.oscStatusPort));
    rig.run(rig.adapters->stop());
}

TEST(ShowControlAdapters, TheFeedAsksTheStatusAfterEachRelevantEvent)
{
    AdaptersRig rig;
    udp::socket receiver(rig.io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto settings = adaptersSendingStatusTo(receiver);
    SessionInfo live;
    live.live = true;
    rig.session->setStatus(live);
    rig.run(rig.adapters->apply(settings));
    // Returns while the feed goes on in the background. The first datagram carries the state set
    // beforehand, without any event from the session.
    rig.run(rig.adapters->observe(rig.session));
    EXPECT_EQ(OSC::parse(rig.run(adaptersReceive(receiver))).size(), 4u);
    // The pause as the session does it: the status changes, then its event.
    rig.run(rig.session->pause());
    const auto paused = OSC::parse(rig.run(adaptersReceive(receiver)));
    EXPECT_EQ(paused, (std::vector<OSCMessage>{{"/kelvanelive/live", {ControlArgument::integer(0)}}}));
    // The feed waits through the injected sleep. Only a lower bound is checked, since the number
    // of waits is not fixed.
    EXPECT_GE(rig.sleeps, 1);
    rig.run(rig.adapters->stop());
}

// A session that pauses right after it answered the feed's first status question: the pause's
// event comes before the feed could have seen any other.
class AdaptersPausingAfterFirstStatus : public FakeLiveSessionController {
public:
    asio::awaitable<SessionInfo> status() override
    {
        // The answer is taken before the pause, so the caller holds a state that is already out of
        // date when it arrives. Only the event can tell it about the change.
        SessionInfo answer = co_await FakeLiveSessionController::status();
        if (!answered_) {
            // Set before the pause is awaited, so a further status question arriving meanwhile
            // does not pause a second time.
            answered_ = true;
            co_await pause();
        }
        co_return answer;
    }

private:
    bool answered_ = false;
};

TEST(ShowControlAdapters, AChangeRightAfterTheFirstStatusIsReportedToo)
{
    AdaptersRig rig;
    udp::socket receiver(rig.io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto settings = adaptersSendingStatusTo(receiver);
    auto session = std::make_shared<AdaptersPausingAfterFirstStatus>();
    SessionInfo live;
    live.live = true;
    session->setStatus(live);
    rig.run(rig.adapters->apply(settings));
    rig.run(rig.adapters->observe(session));
    EXPECT_EQ(OSC::parse(rig.run(adaptersReceive(receiver))).size(), 4u);
    // Waits up to about five seconds (500 turns of 10 ms at most). Receiving straight away would
    // wait without a limit if the event had been lost.
    for (int i = 0; i < 500 && receiver.available() == 0; ++i) rig.io.run_one_for(std::chrono::milliseconds(10));
    ASSERT_GT(receiver.available(), 0u) << "the pause was never reported";
    const auto paused = OSC::parse(rig.run(adaptersReceive(receiver)));
    EXPECT_EQ(paused, (std::vector<OSCMessage>{{"/kelvanelive/live", {ControlArgument::integer(0)}}}));
    rig.run(rig.adapters->stop());
}

TEST(ShowControlAdapters, VuvezivirFollowsTheSessionAndItsTestForcesEveryButton)
{
    test::FakeHTTPServer fake;
    fake.setHandler([](const test::RecordedRequest&) { return test::FakeResponse{.status = 200}; });
    AdaptersRig rig;
    ControlSettings settings;
    settings.vuvezivirEnabled = true;
    settings.vuvezivirBaseURL = fake.url();
    settings.vuvezivirPage = 2;
    settings.vuvezivirButtons = {{"live", 0, 0}, {"listeners", 0, 1}, {"scene:lied", 0, 2}};
    rig.run(rig.adapters->apply(settings));
    auto status = rig.status();
    EXPECT_TRUE(status.vuvezivir.running);
    EXPECT_EQ(status.vuvezivir.detail, "3 Tasten auf Seite 2");
    rig.run(rig.adapters->push(SessionInfo{}));
    // No listener is on in this test, so run() returns once the pass is through. restart() comes
    // first because a stopped io_context would return from run() at once.
    rig.io.restart();
    rig.io.run();
    EXPECT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(rig.status().vuvezivir.detail, "3 Tasten auf Seite 2 · zuletzt 10:11:12");
    // The status is the same as in the pass before, but the self-test sends all three buttons
    // again, which brings the count from 3 to 6.
    EXPECT_EQ(rig.run(rig.adapters->test(ControlAdapterKind::vuvezivir)), "3 Tasten auf Seite 2 gesetzt");
    EXPECT_EQ(fake.requests().size(), 6u);
    EXPECT_EQ(rig.status().vuvezivir.lastCommands.back().text, "Test: 3 Tasten gesetzt");

    // An address that gives no URL, when apply is called without the settings check.
    settings.vuvezivirBaseURL = "   ";
    rig.run(rig.adapters->apply(settings));
    status = rig.status();
    EXPECT_FALSE(status.vuvezivir.running);
    // The address is shown as it was typed, blanks included, next to the error that explains why
    // nothing runs.
    EXPECT_EQ(status.vuvezivir.detail, "   ");
    EXPECT_EQ(status.vuvezivir.lastError, "Vuvezivir-Adresse ungültig");
    rig.run(rig.adapters->stop());
}

TEST(ShowControlAdapters, AVuvezivirThatHangsHoldsUpNothingButItsOwnPass)
{
    test::FakeHTTPServer fake;
    fake.setHandler([](const test::RecordedRequest&) {
        return test::FakeResponse{.status = 200, .delayBeforeHeaders = std::chrono::seconds(30)};
    });
    AdaptersRig rig;
    auto settings = adaptersListening();
    settings.vuvezivirEnabled = true;
    settings.vuvezivirBaseURL = fake.url();
    settings.vuvezivirButtons = {{"live", 0, 0}};
    rig.run(rig.adapters->apply(settings));
    // Returns although the answer is 30 seconds away: the pass runs on its own after push has
    // handed the status over.
    rig.run(rig.adapters->push(SessionInfo{}));
    // The pass waits for its answer; commands and the status go on meanwhile.
    for (int i = 0; i < 500 && fake.requests().empty(); ++i) rig.io.run_one_for(std::chrono::milliseconds(10));
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(rig.run(rig.adapters->handleLine("scene 3")), "OK");
    EXPECT_TRUE(rig.status().vuvezivir.running);
    // The forced pass of the self-test ends with the request's time limit.
    std::string failure;
    // The text stays empty if nothing is thrown, and then the comparison below fails. Any other
    // exception type leaves the test body and fails it too.
    try {
        rig.run(rig.adapters->test(ControlAdapterKind::vuvezivir));
    } catch (const ControlError& e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, "Zeitüberschreitung");
    rig.run(rig.adapters->stop());
}

TEST(ShowControlAdapters, SelfTestsOfAdaptersThatAreOff)
{
    // apply is never called here, so all three adapters are in the state they have right after
    // creation.
    AdaptersRig rig;
    const std::pair<ControlAdapterKind, const char*> cases[] = {
        {ControlAdapterKind::osc, "OSC ist aus"},
        {ControlAdapterKind::rosstalk, "RossTalk ist aus"},
        {ControlAdapterKind::vuvezivir, "Vuvezivir-Push ist aus"},
    };
    // Being off is reported as a ControlError whose message names the adapter, not as a returned
    // text.
    for (const auto& [kind, message] : cases) {
        std::string failure;
        try {
            rig.run(rig.adapters->test(kind));
        } catch (const ControlError& e) {
            failure = e.message();
        }
        EXPECT_EQ(failure, message);
    }
    const auto status = rig.status();
    EXPECT_EQ(status.vuvezivir.detail, "keine Adresse");
    EXPECT_EQ(status.rosstalk.detail, "0 Clients verbunden");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
