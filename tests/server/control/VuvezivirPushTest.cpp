/*
 * Checks how VuvezivirPush turns a typed address and a button into a request, and when it sends
 * one. update() only hands over a status; the pass happens while the io_context runs, after a
 * debounce or the rest of the retry interval, and sends the buttons whose style changed. pushAll()
 * skips that comparison and throws on failure. Time comes from a manual clock and sleeps are
 * recorded, so waits are checked as numbers while the requests go to a fake HTTP server.
 */
#include "server/control/VuvezivirPush.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/ManualClock.hpp"
#include "server/control/VuvezivirError.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

struct VuvezivirRig {
    asio::io_context io;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000.0);
    std::vector<double> sleeps;
    std::vector<std::pair<LogLevel, std::string>> logged;

    // The sleep and log callbacks capture this, so the rig must outlive what it makes; the tests
    // declare the push after the rig. The clock serves as wall and monotonic time at once, so
    // advance() moves both.
    VuvezivirPushPtr make(std::string base, std::vector<VuvezivirButton> buttons, std::int64_t page = 1)
    {
        VuvezivirPush::Timing timing;
        timing.wall = clock;
        timing.monotonic = clock;
        // The debounce is recorded, not waited; the one turn lets statuses queued before it in.
        timing.sleep = [this](double seconds) -> asio::awaitable<void> {
            // These values show which wait was chosen: 0.25 for the debounce, or what is left of
            // the retry interval.
            sleeps.push_back(seconds);
            co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        };
        return VuvezivirPush::create(
            io.get_executor(), std::move(base), page, std::move(buttons),
            [this](LogLevel level, std::string text) { logged.emplace_back(level, std::move(text)); }, timing);
    }
};

const std::vector<VuvezivirButton> vuvezivirThreeButtons{{"live", 0, 0}, {"listeners", 0, 1}, {"scene:predigt", 1, 0}};

TEST(VuvezivirPush, BaseURLFromTheTypedAddress)
{
    // Blanks are trimmed, and http and port 8000 are filled in when they are not given.
    EXPECT_EQ(VuvezivirPush::baseURL("  10.0.0.9 "), "http://10.0.0.9:8000");
    // The scheme is put in lower case, a given port is kept, and path, query and fragment are
    // dropped.
    EXPECT_EQ(VuvezivirPush::baseURL("HTTPS://panel.local:8443/x/y?z=1#f"), "https://panel.local:8443");
    EXPECT_EQ(VuvezivirPush::baseURL(""), std::nullopt);
    EXPECT_EQ(VuvezivirPush::baseURL("http://"), std::nullopt);
    // The brackets belong to the URL notation of an IPv6 address, not to the host, so they are
    // taken off.
    EXPECT_EQ(VuvezivirPush::host("http://[fe80::1]:8000"), "fe80::1");
}

TEST(VuvezivirPush, RequestURLs)
{
    VuvezivirRig rig;
    auto push = rig.make("http://10.0.0.9:8000", {});
    const VuvezivirStyle live{"LIVE", "#D9532B", "#FFFFFF"};
    // The colours' # must become %23; left as it is, it would start the fragment and cut the URL
    // there.
    EXPECT_EQ(push->url({"live", 0, 2}, live),
              "http://10.0.0.9:8000/api/location/1/0/2/style?text=LIVE&bgcolor=%23D9532B&color=%23FFFFFF");
    // The path of this base is kept and its trailing slash does not double. Page 0 is raised to 1,
    // which also shows in the URL.
    auto nested = rig.make("http://10.0.0.9:8000/vuvezivir/", {}, 0);
    EXPECT_EQ(nested->page(), 1);
    EXPECT_TRUE(
        nested->url({"live", 3, 4}, live).starts_with("http://10.0.0.9:8000/vuvezivir/api/location/1/3/4/style?"));
    // The text holds a backslash and the letter n, two characters, not a line break. It is
    // therefore encoded as %5Cn and not %0A, while ö becomes its two UTF-8 bytes.
    const VuvezivirStyle listeners{"25\\nHörer", "#222222", "#FFFFFF"};
    EXPECT_EQ(push->url({"listeners", 0, 0}, listeners),
              "http://10.0.0.9:8000/api/location/1/0/0/style?text=25%5CnH%C3%B6rer&bgcolor=%23222222&color=%23FFFFFF");
}

TEST(VuvezivirPush, SendsOnlyChangedButtonsAfterTheDebounce)
{
    test::FakeHTTPServer fake;
    fake.setHandler([](const test::RecordedRequest&) { return test::FakeResponse{.status = 200}; });
    VuvezivirRig rig;
    auto buttons = vuvezivirThreeButtons;
    // Roles are compared exactly: "Live" is not "live", and this scene is unknown. Both buttons
    // stay configured but cause no request.
    buttons.push_back({"Live", 2, 2});
    buttons.push_back({"scene:tanz", 2, 3});
    auto push = rig.make(fake.url(), buttons);
    SessionInfo status;
    status.listeners = 25;
    // Nothing is sent yet, because the io_context is not running. Both updates are therefore in
    // before the debounce ends.
    push->update(status);
    status.live = true;
    push->update(status);
    rig.io.run();
    // Two statuses within the debounce: one pass with the newer one; unknown roles send nothing.
    ASSERT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(rig.sleeps, std::vector<double>{0.25});
    EXPECT_EQ(fake.requests()[0].target, "/api/location/1/0/0/style?text=LIVE&bgcolor=%23D9532B&color=%23FFFFFF");
    EXPECT_EQ(fake.requests()[0].method, "POST");
    EXPECT_EQ(fake.requests()[0].header("content-type"), "application/json");
    EXPECT_EQ(JSON::parse(fake.requests()[0].body),
              JSON::parse(R"({"text":"LIVE","bgcolor":"#D9532B","color":"#FFFFFF"})"));
    EXPECT_EQ(JSON::parse(fake.requests()[1].body)["text"], "25\\nHörer");

    // Only the scene button changes.
    status.scene = Scene::sermon;
    push->update(status);
    // run() left the io_context stopped when it ran out of work; without restart() the next run()
    // would return at once.
    rig.io.restart();
    rig.io.run();
    ASSERT_EQ(fake.requests().size(), 4u);
    EXPECT_TRUE(fake.requests()[3].target.starts_with("/api/location/1/1/0/style?text=Predigt&bgcolor=%232B4C7E"));

    // Nothing changed: no request, but the pass counts as done.
    rig.clock->advance(10);
    push->update(status);
    rig.io.restart();
    rig.io.run();
    EXPECT_EQ(fake.requests().size(), 4u);
    const auto counters = test::runOn(rig.io, push->counters());
    // The clock started at 1000 and moved by 10. The time advances even for a pass that sent
    // nothing, while the count stays at the 3 + 1 requests made so far.
    EXPECT_EQ(counters.lastPush, 1010.0);
    EXPECT_EQ(counters.pushCount, 4);

    // A forced pass sends every button again.
    EXPECT_EQ(test::runOn(rig.io, push->pushAll(status)), 5);
    EXPECT_EQ(fake.requests().size(), 7u);
}

TEST(VuvezivirPush, AFailingVuvezivirIsRetriedAfterTheIntervalAndLoggedOnce)
{
    test::FakeHTTPServer fake;
    int answer = 404;
    // The answer is captured by reference, so setting it to 200 later changes what the running
    // server replies.
    fake.setHandler([&answer](const test::RecordedRequest&) { return test::FakeResponse{.status = answer}; });
    VuvezivirRig rig;
    auto push = rig.make(fake.url(), vuvezivirThreeButtons);
    SessionInfo status;
    push->update(status);
    rig.io.run();
    auto counters = test::runOn(rig.io, push->counters());
    EXPECT_EQ(counters.lastError, "Vuvezivir antwortet mit HTTP 404");
    EXPECT_EQ(counters.lastPush, std::nullopt);
    // The pass ends at the first failure.
    EXPECT_EQ(fake.requests().size(), 1u);

    // A status one second after the failure waits for the rest of the five seconds.
    rig.clock->advance(1);
    status.listeners = 1;
    push->update(status);
    rig.io.restart();
    rig.io.run();
    ASSERT_EQ(rig.sleeps.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.sleeps[1], 4.0);
    // The second attempt fails as well, at clock time 1001, and the interval counts from there.
    EXPECT_EQ(fake.requests().size(), 2u);

    rig.clock->advance(10);
    answer = 200;
    status.listeners = 2;
    push->update(status);
    rig.io.restart();
    rig.io.run();
    // The clock now stands at 1011, past 1001 + 5, so nothing of the interval is left and the
    // plain debounce applies.
    EXPECT_DOUBLE_EQ(rig.sleeps[2], 0.25);
    // The failed button goes again with the others.
    EXPECT_EQ(fake.requests().size(), 5u);
    counters = test::runOn(rig.io, push->counters());
    EXPECT_EQ(counters.lastError, std::nullopt);
    // Two passes failed but only the first wrote a warning; the recovery writes one line in turn.
    const std::vector<std::pair<LogLevel, std::string>> expected{
        {LogLevel::warning, "Vuvezivir nicht erreichbar: Vuvezivir antwortet mit HTTP 404"},
        {LogLevel::info, "Vuvezivir wieder erreichbar"}};
    EXPECT_EQ(rig.logged, expected);
}

TEST(VuvezivirPush, AForcedPassThrowsItsFailure)
{
    VuvezivirRig rig;
    // Nothing listens on port 9 of this machine.
    auto push = rig.make("http://127.0.0.1:9", vuvezivirThreeButtons);
    std::string failure;
    try {
        test::runOn(rig.io, push->pushAll(SessionInfo{}));
    } catch (const std::exception&) {
        // message() turns any stored exception into the text shown to the user, here a network
        // error and below one of its own type.
        failure = VuvezivirPush::message(std::current_exception());
    }
    EXPECT_EQ(failure, "Verbindung abgelehnt");
    EXPECT_EQ(VuvezivirPush::message(std::make_exception_ptr(VuvezivirError::badAddress())),
              "Vuvezivir-Adresse ungültig");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
