/*
 * Tests HTTPProPresenterService against a fake host that speaks HTTP on a loopback port. Link
 * wires the service to manual clocks, a small Bible and a scripted text recognition, then runs one
 * poll at a time on the calling thread. Events from the service are collected and kept, so that
 * tests can check what was reported, how often and in which order. Request counts on the fake host
 * show what came from a cache. The stream tests instead run handlers until an event arrives, as
 * the changes there come without a poll.
 */
#include "core/propresenter/HTTPProPresenterService.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/propresenter/ProPresenterError.hpp"
#include "fakes/FakeProPresenter.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using Event = ProPresenterEvent;

// Used for the German Bible, for the expected slide text and as the spoken sentence to match.
const char* const johnVerse = "Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab.";

// Nested as book, chapter, verse. Verse 17 exists in German only, so tests that need an English
// translation use verse 16.
BibleStorePtr johnBible()
{
    BibleText de{{"John", {{"3", {{"16", johnVerse}, {"17", "Denn Gott hat seinen Sohn nicht gesandt."}}}}}};
    BibleText en{{"John", {{"3", {{"16", "For God so loved the world."}}}}}};
    return std::make_shared<BibleStore>(std::map<std::string, Bible>{{"de", Bible(de)}, {"en", Bible(en)}});
}

// A link against the fake host, driven by hand: steps are run one at a time, time is set.
class Link {
public:
    // `folder` is for tests that write a mapping file before the service is made; it must outlive
    // the link. Left empty, the mapping path points into the link's own directory, where there is
    // no such file.
    explicit Link(std::uint16_t port, bool stream = false, std::filesystem::path folder = {})
    {
        ProPresenterServiceOptions options;
        options.endpoint = {"127.0.0.1", port};
        options.mappingURL =
            folder.empty() ? dir.path() / "propresenter-mapping.json" : folder / "propresenter-mapping.json";
        // Always in the link's own directory, also when the mapping comes from `folder`; tests
        // that read the saved context look there.
        options.contextURL = dir.path() / "propresenter-context.json";
        options.targetLanguages = {"en"};
        options.useStatusStream = stream;
        HTTPProPresenterService::Dependencies deps;
        deps.executor = io.get_executor();
        deps.bibles = johnBible();
        // Stands in for text recognition: the picture's bytes are the key into `readings`. It
        // captures `this`, so the link must stay where it was built.
        deps.ocr = [this](std::string image) -> asio::awaitable<SlideReading> {
            ++ocrCalls;
            auto it = readings.find(image);
            // A picture without a prepared reading fails like a recognition that threw.
            if (it == readings.end()) throw std::runtime_error("kein Bild");
            co_return it->second;
        };
        deps.wall = wall;
        deps.monotonic = monotonic;
        // Knows a single name and reports it only when the text contains it.
        deps.nameTagger = [](const std::string& text) {
            std::vector<std::string> names;
            if (text.find("Zachäus") != std::string::npos) names.push_back("Zachäus");
            return names;
        };
        service = HTTPProPresenterService::make(std::move(options), std::move(deps));
        // Opened before the first step runs, so the tests see events from the very beginning.
        events.emplace(service->events());
    }

    // Moves the monotonic clock on by one second before the poll, which opens the service's
    // one-second gates. The wall clock stays put, so time stamps change only when a test moves it.
    void poll()
    {
        monotonic->advance(1);
        runUntilDone(service->pollOnce());
    }

    template <class T> T run(asio::awaitable<T> op) { return runUntilDone(std::move(op)); }
    void run(asio::awaitable<void> op) { runUntilDone(std::move(op)); }

    // Spawns the operation and runs the context on this thread until it completes. The handler may
    // write to the locals by reference because spin() returns only after `done` is set. A failure
    // is rethrown here, so EXPECT_THROW works on service calls.
    template <class T> T runUntilDone(asio::awaitable<T> op)
    {
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
        asio::co_spawn(io, std::move(op), [&](std::exception_ptr e, T value) {
            error = e;
            if (!e) result.emplace(std::move(value));
            done = true;
        });
        spin(done);
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
    // Kept apart from the template because a completion without a value passes only the exception,
    // and there is no optional of void to fill.
    void runUntilDone(asio::awaitable<void> op)
    {
        std::exception_ptr error;
        bool done = false;
        asio::co_spawn(io, std::move(op), [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
        spin(done);
        if (error) std::rethrow_exception(error);
    }
    // Runs handlers until `done`; a stream task may keep the context busy for ever.
    void spin(const bool& done)
    {
        // A context that ran out of work stays stopped, and run_one() would then return at once
        // without running anything. The restart clears that state.
        io.restart();
        while (!done) io.run_one();
    }
    // Runs until an event of type E arrived (the network answers in its own time).
    template <class E> std::optional<E> waitFor()
    {
        // Real time, not the manual clocks: sockets and the fake host do not follow those.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        io.restart();
        while (std::chrono::steady_clock::now() < deadline) {
            // Empties the stream in one go and returns the first match. Events drained along with
            // it are not offered to a later waitFor(), but all() and logLines() still find them in
            // `kept`.
            for (auto& e : drain())
                if (auto* wanted = std::get_if<E>(&e.value)) return *wanted;
            // Waits at most 50 ms at a time, so the deadline is checked even when no handler
            // comes.
            io.run_one_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // Returns only what is new since the last call, but also copies it to `kept`, from which the
    // history functions read.
    std::vector<Event> drain()
    {
        std::vector<Event> out;
        while (auto e = events->tryNext()) out.push_back(std::move(*e));
        kept.insert(kept.end(), out.begin(), out.end());
        return out;
    }
    // Gives the log messages since the link was made, not just the new ones, so counts in a test
    // grow from step to step.
    std::vector<std::string> logLines()
    {
        drain();
        std::vector<std::string> out;
        for (const auto& e : kept)
            if (auto* log = std::get_if<Event::Log>(&e.value)) out.push_back(log->message);
        return out;
    }
    // The same for one event type: earlier events are counted again in later calls.
    template <class E> std::vector<E> all()
    {
        drain();
        std::vector<E> out;
        for (const auto& e : kept)
            if (auto* wanted = std::get_if<E>(&e.value)) out.push_back(*wanted);
        return out;
    }
    ProPresenterStatus status() { return run(service->currentStatus()); }

    test::TempDir dir;
    asio::io_context io;
    // Shared with the service, so moving a clock here moves time there. The two run apart: this
    // one supplies time stamps, the other paces requests.
    std::shared_ptr<test::ManualClock> wall = std::make_shared<test::ManualClock>(1'700'000'000);
    std::shared_ptr<test::ManualClock> monotonic = std::make_shared<test::ManualClock>(1000);
    std::map<std::string, SlideReading> readings;
    // Counts recognitions including failed ones, which is how tests tell a cached reading from a
    // new one.
    int ocrCalls = 0;
    std::shared_ptr<HTTPProPresenterService> service;
    std::optional<AsyncStream<ProPresenterEvent>> events;
    std::vector<Event> kept;
};

// Slides are numbered through all groups: 0 "Halleluja", 1 "Amen", 2 "Ehre sei Gott". Slide 3 has
// no text, only the label "Johannes 3,16".
void addWelcome(test::FakeProPresenter& host)
{
    host.addPresentation(
        "P-1", "Begrüßung",
        {{"Verse 1", {{"Halleluja"}, {"Amen"}}}, {"Chorus", {{"Ehre sei Gott"}, {"", "Johannes 3,16"}}}});
}

TEST(HTTPProPresenterService, ConnectsAndReadsTheLiveSlide)
{
    test::FakeProPresenter host;
    addWelcome(host);
    // Index 2 is the first slide of "Chorus". The log counts from one and therefore says "Folie
    // 3".
    host.setSlide("P-1", 2);
    Link link(host.port());
    link.poll();
    const auto lines = link.logLines();
    ASSERT_GE(lines.size(), 2u);
    // The order is part of the check: the connection is logged before the slide.
    EXPECT_EQ(lines[0], "ProPresenter verbunden (127.0.0.1:" + std::to_string(host.port()) + ")");
    EXPECT_EQ(lines[1], "Folie 3 in „Begrüßung“: api, 100 %, 0 Bibelstelle(n)");
    const auto slides = link.all<Event::ActiveSlide>();
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0].text, "Ehre sei Gott");
    const auto screens = link.all<Event::Screen>();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].value.group, "Chorus");
    EXPECT_TRUE(screens[0].value.song);
    // The wall clock's starting value, since poll() moves only the monotonic clock.
    EXPECT_EQ(screens[0].value.t, 1'700'000'000);
    const auto status = link.status();
    EXPECT_TRUE(status.connected);
    EXPECT_EQ(status.presentationName, "Begrüßung");
    EXPECT_EQ(status.slideIndex, 2);
    EXPECT_EQ(status.slideSource, SlideTextSource::api);
    EXPECT_EQ(status.lastError, std::nullopt);
}

TEST(HTTPProPresenterService, SameSlideIsQuietAndSlidesOfTheCachedPresentationNeedNoRequest)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    Link link(host.port());
    link.poll();
    // Taken as the baseline, so the test does not depend on how many reads the first poll needs.
    const auto reads = host.requestCount("v1/presentation/active");
    link.poll();
    // The second poll found the same slide and must not repeat its event.
    EXPECT_EQ(link.all<Event::ActiveSlide>().size(), 1u);
    host.setSlide("P-1", 1);
    link.poll();
    EXPECT_EQ(host.requestCount("v1/presentation/active"), reads);
    EXPECT_EQ(link.all<Event::ActiveSlide>().back().text, "Amen");
    // With nothing on screen the index is cleared, while the last text stays in the status.
    host.setSlide(std::nullopt);
    link.poll();
    EXPECT_EQ(link.status().slideIndex, std::nullopt);
    EXPECT_EQ(link.status().slideText, "Amen");
}

TEST(HTTPProPresenterService, ABibleReferenceInTheLabelBecomesTheVerse)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 3);
    Link link(host.port());
    link.poll();
    const auto slide = link.all<Event::ActiveSlide>().at(0);
    EXPECT_EQ(slide.source, SlideTextSource::bible);
    // The reference becomes the first line and the German verse follows it.
    EXPECT_EQ(slide.text, std::string("Johannes 3,16\n") + johnVerse);
    ASSERT_EQ(slide.references.size(), 1u);
    EXPECT_EQ(link.status().slideReferences, (std::vector<std::string>{"Johannes 3,16"}));
    EXPECT_EQ(link.logLines().back(), "Folie 4 in „Begrüßung“: bible, 100 %, 1 Bibelstelle(n)");
}

TEST(HTTPProPresenterService, SlideTextResolutionTable)
{
    test::FakeProPresenter host;
    Link link(host.port());
    // One slide with the text, source and number of references expected for it.
    struct Case {
        ProPresenterSlide slide;
        std::string text;
        SlideTextSource source;
        std::size_t references;
    };
    // The second field of a slide is its label, the third its text. Verse text steps in only when
    // the slide holds nothing but one reference the Bible can supply. "Psalm 23" is not in the
    // small Bible, so its text stays, yet the reference counts. "Lied 12" keeps its text although
    // the label names a verse. Verses 16-17 are joined into one text, whereas two separate
    // references are left as written.
    const Case cases[] = {
        {{0, "", " \tHalleluja\n", true, ""}, "Halleluja", SlideTextSource::api, 0},
        {{0, "Johannes 3,16", "", true, ""}, std::string("Johannes 3,16\n") + johnVerse, SlideTextSource::bible, 1},
        {{0, "", "Johannes 3,16 – Gott liebt die Welt", true, ""},
         "Johannes 3,16 – Gott liebt die Welt",
         SlideTextSource::api,
         1},
        {{0, "", "Psalm 23", true, ""}, "Psalm 23", SlideTextSource::api, 1},
        {{0, "Johannes 3,16", "Lied 12", true, ""}, "Lied 12", SlideTextSource::api, 1},
        {{0, "", "Johannes 3,16 und Johannes 3,17", true, ""},
         "Johannes 3,16 und Johannes 3,17",
         SlideTextSource::api,
         2},
        {{0, "", "Johannes 3,16-17", true, ""},
         std::string("Johannes 3,16–17\n") + johnVerse + " Denn Gott hat seinen Sohn nicht gesandt.",
         SlideTextSource::bible,
         1},
    };
    for (const auto& c : cases) {
        auto resolved = link.run(link.service->resolveSlideText(c.slide, "P", false, false));
        EXPECT_EQ(resolved.text, c.text) << c.slide.text;
        EXPECT_EQ(resolved.source, c.source) << c.slide.text;
        EXPECT_EQ(resolved.references.size(), c.references) << c.slide.text;
        // Text from the host or the Bible counts as certain; only recognised pictures carry a
        // lower value.
        EXPECT_EQ(resolved.confidence, 1.0);
    }
    // The whole table is resolved without asking the host for anything.
    EXPECT_TRUE(host.requests().empty());
}

TEST(HTTPProPresenterService, APictureOnlySlideIsReadFromItsThumbnailOnce)
{
    test::FakeProPresenter host;
    // The first slide has no text of its own, so its picture must be read; the second has text and
    // gives a place to go to and come back from.
    host.addPresentation("P-2", "Lied", {{"Strophe", {{""}, {"Text"}}}});
    host.setThumbnail("P-2", 0, "BILD-0");
    host.setSlide("P-2", 0);
    Link link(host.port());
    // The line break at the end must be gone from the reported text.
    link.readings["BILD-0"] = {"Großer Gott, wir loben dich\n", 0.95};
    link.poll();
    const auto slide = link.all<Event::ActiveSlide>().at(0);
    EXPECT_EQ(slide.text, "Großer Gott, wir loben dich");
    EXPECT_EQ(slide.source, SlideTextSource::ocr);
    EXPECT_DOUBLE_EQ(slide.confidence, 0.95);
    EXPECT_EQ(link.logLines().back(), "Folie 1 in „Lied“: ocr, 95 %, 0 Bibelstelle(n)");
    EXPECT_EQ(host.requestCount("v1/presentation/P-2/thumbnail/0?quality=1000"), 1u);
    // The live picture answers the thumbnail without a request.
    EXPECT_EQ(link.run(link.service->thumbnail(0, 400)), "BILD-0");
    // The shorter path counts longer ones that start with it, so a request at quality 400 would
    // have raised this number.
    EXPECT_EQ(host.requestCount("v1/presentation/P-2/thumbnail"), 1u);
    // Away and back: the cached reading, no new recognition.
    host.setSlide("P-2", 1);
    link.poll();
    host.setSlide("P-2", 0);
    link.poll();
    // Coming back to slide 0 must not run recognition again; the source still reads as ocr.
    EXPECT_EQ(link.ocrCalls, 1);
    EXPECT_EQ(link.all<Event::ActiveSlide>().back().source, SlideTextSource::ocr);
}

TEST(HTTPProPresenterService, AnUnreadablePresentationIsNotAskedForAgain)
{
    test::FakeProPresenter host;
    // The host was given no presentation P-9, so the slide is known while its presentation answers
    // 404.
    host.setSlide("P-9", 0);
    Link link(host.port());
    link.poll();
    const auto lines = link.logLines();
    EXPECT_EQ(lines.back(), "Präsentation nicht lesbar (HTTP 404), Folientext bleibt leer");
    const auto asked = host.requestCount("v1/presentation/P-9");
    link.poll();
    EXPECT_EQ(host.requestCount("v1/presentation/P-9"), asked);
    // The index is still shown in the status, but no slide event goes out without a readable text.
    EXPECT_EQ(link.status().slideIndex, 0);
    EXPECT_TRUE(link.all<Event::ActiveSlide>().empty());
}

TEST(HTTPProPresenterService, UnreachableFromTheStartLogsOnce)
{
    std::uint16_t port = 0;
    {
        // Started and destroyed just to get a port number on which nothing listens any more.
        test::FakeProPresenter gone;
        port = gone.port();
    }
    Link link(port);
    link.poll();
    link.poll();
    link.poll();
    const auto lines = link.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "ProPresenter nicht erreichbar (127.0.0.1:" + std::to_string(port) + "), neuer Versuch alle 10 s");
    // A loss is reported only after a connection, and here there never was one. The reason still
    // shows in the status.
    EXPECT_TRUE(link.all<Event::Connection>().empty());
    EXPECT_EQ(link.status().lastError, "nicht erreichbar (127.0.0.1:" + std::to_string(port) + ")");
}

TEST(HTTPProPresenterService, ALostHostGivesOneDisconnectAndComesBack)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    Link link(host.port());
    link.poll();
    host.stop();
    link.poll();
    link.poll();
    // Must come back on the same port, because the link keeps its endpoint.
    host.start();
    // Connects one manual second after the failed poll: the 10 s named in the log do not hold
    // pollOnce() back.
    link.poll();
    const auto connections = link.all<Event::Connection>();
    // Two failed polls in a row give a single false, so the sequence is true, false, true.
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_TRUE(connections[0].value);
    EXPECT_FALSE(connections[1].value);
    EXPECT_TRUE(connections[2].value);
    const auto lines = link.logLines();
    const std::string where = "127.0.0.1:" + std::to_string(host.port());
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ProPresenter nicht erreichbar (" + where + "), neuer Versuch alle 10 s"),
              1);
    // Logged once for the first connection and once for the return.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ProPresenter verbunden (" + where + ")"), 2);
}

TEST(HTTPProPresenterService, AnswersThatCannotBeUsedChangeNoLinkState)
{
    test::FakeProPresenter host;
    // The host answers, but not usefully: the reason goes to the status, with no connection and no
    // log line.
    host.forceStatus("version", 404);
    Link link(host.port());
    link.poll();
    EXPECT_EQ(link.status().lastError, "HTTP 404");
    EXPECT_FALSE(link.status().connected);
    EXPECT_TRUE(link.logLines().empty());
    host.clearForcedStatus("version");
    // Both playlist routes must fail for the error to show, since one could stand in for the
    // other.
    host.forceStatus("v1/playlist/active", 404);
    host.forceStatus("v1/playlist/focused", 404);
    link.poll();
    EXPECT_EQ(link.status().lastError, "Playlist nicht gelesen: HTTP 404");
    EXPECT_TRUE(link.status().connected);
    // The failed playlist does not end the poll; the timers are still asked.
    EXPECT_GE(host.requestCount("v1/timers/current"), 1u);
}

// A host that answers without end is faulty, not merely slow: the link is not connected.
TEST(HTTPProPresenterService, AnAnswerTooLargeEndsTheConnection)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    Link link(host.port());
    link.poll();
    ASSERT_TRUE(link.status().connected);
    // 1 << 20 is 1048576 bytes, more than the service accepts for this answer.
    host.forceOversized("v1/presentation/slide_index", 1 << 20);
    link.poll();
    EXPECT_EQ(link.status().lastError, "Antwort zu groß");
    EXPECT_FALSE(link.status().connected);
    host.clearForcedStatus("v1/presentation/slide_index");
    link.poll();
    link.poll();
    EXPECT_TRUE(link.status().connected);
}

TEST(HTTPProPresenterService, InvalidAddressFailsEveryStepQuietly)
{
    // Port 0 is no usable address. Each poll fails on that alone, and nothing is logged.
    Link link(0);
    link.poll();
    link.poll();
    EXPECT_EQ(link.status().lastError, "Adresse fehlt oder ist ungültig");
    EXPECT_TRUE(link.logLines().empty());
}

TEST(HTTPProPresenterService, PlaylistAutomationFollowsTheMapping)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    host.setActivePlaylist("L-1", "Sonntag", "Predigt");
    // Declared before the link so that it is destroyed after it and the mapping file stays
    // available.
    test::TempDir folder;
    // The mapping names "Predigt", the third argument of setActivePlaylist, and not the playlist
    // "Sonntag".
    test::writeText(folder.path() / "propresenter-mapping.json",
                    R"({"entries":[{"name":"Predigt","scene":"predigt","speakerID":"p1"}]})");
    Link link(host.port(), false, folder.path());
    link.poll();
    auto changes = link.all<Event::PlaylistChanged>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].scene, Scene::sermon);
    EXPECT_EQ(changes[0].speakerID, "p1");
    const auto lines = link.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Playlist „Predigt“: Szene Predigt, Sprecher p1"), lines.end());
    link.poll();
    // The same playlist on the next poll gives no second event, yet the scene stays in the status.
    EXPECT_EQ(link.all<Event::PlaylistChanged>().size(), 1u);
    EXPECT_EQ(link.status().autoScene, Scene::sermon);
    host.setActivePlaylist("L-2", "Abend", "Lobpreis");
    link.poll();
    changes = link.all<Event::PlaylistChanged>();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].name, "Abend");
    // A playlist without a mapping is still reported as changed, but with no scene.
    EXPECT_EQ(changes[1].scene, std::nullopt);
    EXPECT_EQ(link.logLines().back(), "Playlist gewechselt, keine Zuordnung oder manueller Vorrang");
}

TEST(HTTPProPresenterService, ARunningCountdownIsReportedAsItChanges)
{
    test::FakeProPresenter host;
    host.setTimers({{"T-1", "Countdown", 59.2, "running", "countdown"}});
    Link link(host.port());
    link.poll();
    auto countdowns = link.all<Event::Countdown>();
    ASSERT_EQ(countdowns.size(), 1u);
    // 59.2 is rounded up to 60, and the time stamp is the wall clock's.
    EXPECT_EQ(countdowns[0].value, (CountdownState{"Countdown", 60, true, "timer", 1'700'000'000}));
    EXPECT_EQ(link.status().timerNames, (std::vector<std::string>{"Countdown"}));
    // Half a second later the gate holds: no request.
    const auto asked = host.requestCount("v1/timers/current");
    // poll() adds a second itself, so stepping back half a second first leaves 0.5 s since the
    // last request.
    link.monotonic->advance(-0.5);
    link.poll();
    EXPECT_EQ(host.requestCount("v1/timers/current"), asked);
    // 58.2 shows as 59 and is a new value. The 58.1 that follows also shows as 59, so it brings no
    // event even though the wall clock has moved on: the time stamp alone is no change.
    host.setTimers({{"T-1", "Countdown", 58.2, "running", "countdown"}});
    link.poll();
    link.wall->advance(1);
    host.setTimers({{"T-1", "Countdown", 58.1, "running", "countdown"}});
    link.poll();
    EXPECT_EQ(link.all<Event::Countdown>().size(), 2u);
    host.setTimers({});
    link.poll();
    countdowns = link.all<Event::Countdown>();
    ASSERT_EQ(countdowns.size(), 3u);
    // The end of the countdown is reported once, as an event with an empty value.
    EXPECT_EQ(countdowns[2].value, std::nullopt);
    // The kinds are asked once a minute only.
    const auto requests = host.requests();
    // Counted by exact comparison, because requestCount("v1/timers") would take in the requests to
    // "v1/timers/current" as well.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), std::string("v1/timers")), 1);
}

TEST(HTTPProPresenterService, RoutesTheHostLacksAreSkippedForAMinute)
{
    test::FakeProPresenter host;
    // 404 and 405 are both taken to mean that the host has no such route.
    host.forceStatus("v1/timers/current", 404);
    host.forceStatus("v1/transport/presentation/current", 405);
    Link link(host.port());
    link.poll();
    link.poll();
    EXPECT_EQ(host.requestCount("v1/timers/current"), 1u);
    EXPECT_EQ(host.requestCount("v1/transport/presentation/current"), 1u);
    // With the second that poll() adds, more than a minute has passed since the failed request, so
    // the route is tried again.
    link.monotonic->advance(60);
    link.poll();
    EXPECT_EQ(host.requestCount("v1/timers/current"), 2u);
}

TEST(HTTPProPresenterService, StopAndEndpointChanges)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    Link link(host.port());
    // Stopping a link that was never connected reports nothing.
    link.run(link.service->stop());
    EXPECT_TRUE(link.drain().empty());
    link.poll();
    link.drain();
    // Setting the endpoint it already has must be without effect: no events, and the cached
    // presentation stays.
    link.run(link.service->setEndpoint({"127.0.0.1", host.port()}));
    EXPECT_TRUE(link.drain().empty());
    EXPECT_EQ(link.service->cachedPresentationCount(), 1u);
    link.run(link.service->stop());
    const auto events = link.drain();
    // Now there was a connection to lose: its event comes first, then the log line.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(std::get<Event::Connection>(events[0].value).value);
    EXPECT_EQ(std::get<Event::Log>(events[1].value).message, "ProPresenter getrennt, neuer Versuch alle 10 s");
    // Another address means another host, whose uuids could stand for other presentations, so the
    // cache is emptied.
    link.run(link.service->setEndpoint({"127.0.0.2", host.port()}));
    EXPECT_EQ(link.service->cachedPresentationCount(), 0u);
    EXPECT_EQ(link.status().host, "127.0.0.2");
}

TEST(HTTPProPresenterService, TheStatusStreamBringsSlideChangesAtOnce)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    // The second argument turns the status stream on; the link is otherwise driven by polls alone.
    Link link(host.port(), true);
    link.poll();
    ASSERT_TRUE(link.waitFor<Event::ActiveSlide>());
    // The slide may change only after the stream is open, so that the change travels through it.
    ASSERT_TRUE(host.waitForStreams(1));
    host.setSlide("P-1", 1);
    const auto slide = link.waitFor<Event::ActiveSlide>();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->text, "Amen");
    // The playlist comes through the stream as well, with no poll of the test's.
    host.setActivePlaylist("L-2", "Abend", "Lobpreis");
    const auto playlist = link.waitFor<Event::PlaylistChanged>();
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->name, "Abend");
    // Slides and playlists share one subscription.
    EXPECT_EQ(host.requestCount("POST v1/status/updates"), 1u);
    // Ends the stream task, which would otherwise still be pending when the link is torn down.
    link.run(link.service->stop());
}

TEST(HTTPProPresenterService, TheChunkedSlideIndexStandsInForTheSubscription)
{
    test::FakeProPresenter host;
    addWelcome(host);
    // Without the status route the service has to follow the chunked slide index instead.
    host.setStatusRoute(false);
    host.setSlide("P-1", 0);
    Link link(host.port(), true);
    link.poll();
    ASSERT_TRUE(link.waitFor<Event::ActiveSlide>());
    ASSERT_TRUE(host.waitForStreams(1));
    host.setSlide("P-1", 2);
    // No poll runs between the change and this wait, so the slide can only have come through the
    // stream.
    const auto slide = link.waitFor<Event::ActiveSlide>();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->text, "Ehre sei Gott");
    link.run(link.service->stop());
}

TEST(HTTPProPresenterService, AStatusStreamWithoutEndShowsInTheStatusAndPollingGoesOn)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    // Makes the stream send without end, to run into the service's size limit.
    host.setStreamFlood(true);
    Link link(host.port(), true);
    link.poll();
    ASSERT_TRUE(link.waitFor<Event::ActiveSlide>());
    ASSERT_TRUE(host.waitForStreams(1));
    // The stream gives up at its limit and says so once; the next poll keeps showing why.
    std::optional<Event::Log> warning;
    // Other log lines, such as the one about the connection, may come first and are passed over.
    // The bound of 20 keeps the loop finite when the warning does not come.
    for (int i = 0; i < 20 && !(warning && warning->message.find("Statusstrom") != std::string::npos); ++i)
        warning = link.waitFor<Event::Log>();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->message, "ProPresenter Statusstrom: Antwort zu groß");
    link.poll();
    auto status = link.run(link.service->currentStatus());
    // A failed stream does not count as a lost connection; its reason stays in the status after a
    // good poll.
    EXPECT_TRUE(status.connected);
    EXPECT_EQ(status.lastError, "Statusstrom: Antwort zu groß");
    // Polling still follows the slides.
    host.setSlide("P-1", 1);
    link.poll();
    const auto slide = link.waitFor<Event::ActiveSlide>();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->text, "Amen");
    link.run(link.service->stop());
}

// Presentations P-<n> of `slides` slides each, listed by playlists L-<k> named "Liste <k>".
void addPlaylists(test::FakeProPresenter& host, int playlists, int presentationsEach, int slides, bool pictures = false)
{
    // Counts on across the playlists, so uuids stay unique: with two playlists of three, L-1 holds
    // P-3 to P-5.
    int n = 0;
    for (int k = 0; k < playlists; ++k) {
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 0; i < presentationsEach; ++i, ++n) {
            const std::string uuid = "P-" + std::to_string(n);
            std::vector<test::FakeSlide> list;
            for (int s = 0; s < slides; ++s) {
                // With `pictures` the slide has no text, and its thumbnail's bytes, such as "BILD
                // P-0#3", serve as the key a test uses in `readings`.
                list.push_back({pictures ? "" : "Zeile " + std::to_string(n) + "." + std::to_string(s)});
                if (pictures) host.setThumbnail(uuid, s, "BILD " + uuid + "#" + std::to_string(s));
            }
            host.addPresentation(uuid, "Lied " + std::to_string(n), {{"Strophe", std::move(list)}});
            items.emplace_back(uuid, "Lied " + std::to_string(n));
        }
        host.addPlaylist("L-" + std::to_string(k), "Liste " + std::to_string(k), std::move(items));
    }
}

// Maps "Liste 0" up to "Liste <playlists - 1>" to the scene "lied". The names must match those
// given by addPlaylists().
std::string mappingOf(int playlists)
{
    std::string entries;
    for (int k = 0; k < playlists; ++k)
        entries += std::string(k ? "," : "") + R"({"name":"Liste )" + std::to_string(k) + R"(","scene":"lied"})";
    return R"({"entries":[)" + entries + "]}";
}

TEST(HTTPProPresenterService, ContextBuildReadsTheMappedPlaylistsOncePerPresentation)
{
    test::FakeProPresenter host;
    addPlaylists(host, 2, 3, 4);
    // Its name only begins like the mapped "Liste 0". It must not be read, which the count of
    // three playlists below confirms.
    host.addPlaylist("L-X", "Liste 0 Kopie", {{"P-0", "Lied 0"}});
    host.addPresentation("P-B", "Lesung", {{"", {{"Johannes 3,16"}}}});
    host.addPlaylist("L-B", "Gottesdienst", {{"P-B", "Lesung"}});
    // The active playlist is not in the mapping and is still read, after the mapped ones.
    host.setActivePlaylist("L-B", "Gottesdienst", std::nullopt);
    test::TempDir folder;
    test::writeText(folder.path() / "propresenter-mapping.json", mappingOf(2));
    Link link(host.port(), false, folder.path());
    link.poll();
    const auto context = link.run(link.service->refreshContext(std::nullopt));
    ASSERT_EQ(context.playlists.size(), 3u);
    EXPECT_EQ(context.playlists[2].name, "Gottesdienst");
    // 2 playlists x 3 presentations x 4 slides = 24, plus the single slide of "Lesung".
    EXPECT_EQ(context.slideCount(), 25);
    ASSERT_EQ(context.preparedVerses.size(), 1u);
    // The translation comes from the English Bible, for the target language "en" set in Link.
    EXPECT_EQ(context.preparedVerses[0].translations.at("en"), "For God so loved the world.");
    EXPECT_EQ(host.requestCount("v1/presentation/P-0"), 1u);
    EXPECT_EQ(link.all<Event::ContextReady>().size(), 1u);
    EXPECT_EQ(link.logLines().back(), "Kontext: 3 Playlist(s), 0 Bibliothek(en), 25 Folien, 0 Vorschaubilder per OCR "
                                      "gelesen, 1 Bibelstellen, 1 Verse vorbereitet");
    // The context was also saved, and the file gives back an equal one.
    EXPECT_EQ(SlideContext::load(link.dir.path() / "propresenter-context.json"), context);
    const auto status = link.status();
    EXPECT_EQ(status.preparedCount, 25);
    EXPECT_EQ(status.preparedVerses, 1);
    EXPECT_EQ(link.run(link.service->currentContext()), context);
}

TEST(HTTPProPresenterService, ContextBuildBudgets)
{
    test::FakeProPresenter host;
    // 11 x 2 x 20 = 440 slides, which goes past the playlist limit and the slide limit at once.
    addPlaylists(host, 11, 2, 20);
    test::TempDir folder;
    test::writeText(folder.path() / "propresenter-mapping.json", mappingOf(11));
    Link link(host.port(), false, folder.path());
    const auto context = link.run(link.service->refreshContext(std::nullopt));
    const auto lines = link.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kontext: 11 Playlists, nur die ersten 10 werden gelesen"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kontext: mehr als 300 Folien, Rest nicht gelesen"), lines.end());
    EXPECT_EQ(context.playlists.size(), 10u);
    // Reached after 15 presentations of 20 slides, P-0 to P-14, within the eighth playlist.
    EXPECT_EQ(context.slideCount(), 300);
    // Playlists beyond the slide limit stay in the context by name, without presentations. P-16,
    // the first of the ninth, is therefore not even requested.
    EXPECT_TRUE(context.playlists[9].presentations.empty());
    EXPECT_EQ(lines.back().rfind("Kontext: 10 Playlist(s), ", 0), 0u);
    EXPECT_EQ(host.requestCount("v1/presentation/P-16"), 0u);
}

TEST(HTTPProPresenterService, ContextBuildRecognisesAtMostFiftyPictures)
{
    test::FakeProPresenter host;
    // 6 x 10 = 60 picture slides, ten more than will be recognised.
    addPlaylists(host, 1, 6, 10, true);
    test::TempDir folder;
    test::writeText(folder.path() / "propresenter-mapping.json", mappingOf(1));
    Link link(host.port(), false, folder.path());
    for (int n = 0; n < 6; ++n)
        for (int s = 0; s < 10; ++s) {
            // Must be spelled as in addPlaylists(), or the recognition would throw for these
            // pictures.
            const std::string key = "P-" + std::to_string(n) + "#" + std::to_string(s);
            link.readings["BILD " + key] = {"Text " + key, 0.9};
        }
    const auto context = link.run(link.service->refreshContext(std::nullopt));
    // Slides whose picture was not recognised are left out of the count, not added empty.
    EXPECT_EQ(context.slideCount(), 50);
    EXPECT_EQ(link.ocrCalls, 50);
}

TEST(HTTPProPresenterService, AFailedContextBuildLeavesTheOldContextAndFile)
{
    test::FakeProPresenter host;
    addPlaylists(host, 1, 1, 2);
    test::TempDir folder;
    test::writeText(folder.path() / "propresenter-mapping.json", mappingOf(1));
    Link link(host.port(), false, folder.path());
    // A good build first, so that there is a context and a file that could be damaged.
    const auto first = link.run(link.service->refreshContext(std::nullopt));
    const auto file = link.dir.path() / "propresenter-context.json";
    const auto before = test::readText(file);
    // A mapped playlist that cannot be read fails the whole build, unlike a library, which is
    // skipped.
    host.forceStatus("v1/playlist/L-0", 500);
    EXPECT_THROW(link.run(link.service->refreshContext(std::nullopt)), ProPresenterError);
    EXPECT_EQ(test::readText(file), before);
    EXPECT_EQ(link.run(link.service->currentContext()), first);
    // Still the one event of the first build; the failed one announces nothing.
    EXPECT_EQ(link.all<Event::ContextReady>().size(), 1u);
}

TEST(HTTPProPresenterService, WithoutPlaylistsTheContextIsThePresentationOnScreen)
{
    test::FakeProPresenter host;
    addWelcome(host);
    host.setSlide("P-1", 0);
    Link link(host.port());
    link.poll();
    const auto context = link.run(link.service->refreshContext(std::nullopt));
    ASSERT_EQ(context.playlists.size(), 1u);
    // The presentation is wrapped in a made-up playlist with the fixed id "active".
    EXPECT_EQ(context.playlists[0].id, "active");
    EXPECT_EQ(context.playlists[0].presentations.at(0).name, "Begrüßung");
    const auto lines = link.logLines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "Kontext: keine Playlist zugeordnet und keine aktive Playlist – nur die aktive Präsentation wird "
                  "gelesen"),
        lines.end());
}

TEST(HTTPProPresenterService, ContextBuildAddsThePickedLibraries)
{
    test::FakeProPresenter host;
    addPlaylists(host, 1, 2, 3);
    host.addLibrary("LIB-1", "Lieder", {{"P-0", "Lied 0"}});
    host.addLibrary("LIB-2", "Predigten", {{"P-1", "Lied 1"}});
    host.addLibrary("LIB-3", "Anderes", {{"P-1", "Lied 1"}});
    Link link(host.port());
    // Libraries are picked by name or by id, ignoring case and surrounding spaces: " LIEDER "
    // finds LIB-1 and "lib-2" finds "Predigten".
    link.run(link.service->setContextLibraries({" LIEDER ", "lib-2"}));
    auto context = link.run(link.service->refreshContext(std::nullopt));
    ASSERT_EQ(context.playlists.size(), 2u);
    EXPECT_EQ(context.playlists[0].id, "LIB-1");
    EXPECT_EQ(context.playlists[1].name, "Predigten");
    EXPECT_EQ(host.requestCount("v1/library/LIB-3"), 0u);
    // Two libraries with one presentation of three slides each make 6; playlist L-0 is neither
    // mapped nor active and is not counted.
    EXPECT_EQ(link.logLines().back().rfind("Kontext: 0 Playlist(s), 2 Bibliothek(en), 6 Folien", 0), 0u);

    // One library that cannot be read is skipped with a warning; a library list that cannot be
    // had leaves the libraries out and the build goes on.
    host.forceStatus("v1/library/LIB-1", 0);
    context = link.run(link.service->refreshContext(std::nullopt));
    // Only "Predigten" is left.
    ASSERT_EQ(context.playlists.size(), 1u);
    auto lines = link.logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.starts_with("Kontext: Bibliothek nicht gelesen (") &&
                                       l.ends_with("), übersprungen");
                            }),
              1);
    host.forceStatus("v1/libraries", 500);
    context = link.run(link.service->refreshContext(std::nullopt));
    lines = link.logLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("Kontext: Bibliotheken nicht gelesen ("); }),
              lines.end());
    // With no playlist, no library and nothing on screen the build still succeeds, with an empty
    // context.
    EXPECT_TRUE(context.playlists.empty());
}

TEST(HTTPProPresenterService, CachesAreBounded)
{
    test::FakeProPresenter host;
    const auto cap = HTTPProPresenterService::presentationCacheLimit;
    // One presentation more than the cache may hold, with one slide each to keep the build small.
    addPlaylists(host, 1, static_cast<int>(cap) + 1, 1);
    test::TempDir folder;
    test::writeText(folder.path() / "propresenter-mapping.json", mappingOf(1));
    Link link(host.port(), false, folder.path());
    link.run(link.service->refreshContext(std::nullopt));
    // The one entry is the presentation that was stored after the emptying.
    EXPECT_EQ(link.service->cachedPresentationCount(), 1u) << "emptied when the next one would pass the cap";

    // Recognised live slides: the cache is emptied once it would hold more than its cap, and a
    // slide read before then is recognised again.
    const auto limit = HTTPProPresenterService::ocrCacheLimit;
    for (std::size_t s = 0; s <= limit; ++s) {
        // "BILDER" exists on the host only as thumbnails; the slides are handed to
        // resolveSlideText directly, so no presentation is needed.
        host.setThumbnail("BILDER", static_cast<std::int64_t>(s), "BILD " + std::to_string(s));
        link.readings["BILD " + std::to_string(s)] = {"Folie " + std::to_string(s), 0.95};
    }
    // Resolves a slide without label or text, which leaves the picture as the only source.
    auto resolve = [&](std::size_t s) {
        ProPresenterSlide slide{static_cast<std::int64_t>(s), "", "", true, ""};
        return link.run(link.service->resolveSlideText(slide, "BILDER", true, true));
    };
    // Fills the cache with slides 0 to limit - 1, exactly up to its cap.
    for (std::size_t s = 0; s < limit; ++s) EXPECT_EQ(resolve(s).source, SlideTextSource::ocr);
    EXPECT_EQ(link.service->ocrCacheSize(), limit);
    const int calls = link.ocrCalls;
    EXPECT_EQ(resolve(0).text, "Folie 0");
    EXPECT_EQ(link.ocrCalls, calls) << "served from the cache";
    resolve(limit);
    // Empty, not one: the reading that triggered the emptying is not stored itself, unlike in the
    // presentation cache above.
    EXPECT_EQ(link.service->ocrCacheSize(), 0u);
    EXPECT_EQ(resolve(0).text, "Folie 0");
    // One recognition for the slide past the limit and one for slide 0, whose reading was lost
    // with the cache.
    EXPECT_EQ(link.ocrCalls, calls + 2);
}

TEST(HTTPProPresenterService, SpokenSentencesMatchThePreparedVerses)
{
    test::FakeProPresenter host;
    Link link(host.port());
    // With no context there are no prepared verses, so even the exact wording finds nothing.
    EXPECT_EQ(link.run(link.service->matchSentence(johnVerse)), std::nullopt);
    SlideContext context;
    context.preparedVerses.push_back(
        {BibleReference("John", 3, 16), johnVerse, {{"en", "For God so loved the world."}}});
    // Puts the context in place directly, so no build and no answers from the host are needed.
    link.run(link.service->adopt(context));
    const auto match = link.run(
        link.service->matchSentence("Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab"));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->reference.chapter, 3);
    // The sentence lacks the closing full stop, so the match is judged by similarity and not by
    // equality.
    EXPECT_GE(match->similarity, 0.85);
    EXPECT_EQ(match->translations.at("en"), "For God so loved the world.");
    EXPECT_EQ(link.run(link.service->matchSentence("Heute feiern wir ein Fest der Gemeinde.")), std::nullopt);
}

TEST(HTTPProPresenterService, RelevantStreamURLs)
{
    // Case is ignored, and the path may have something before it, as long as a slash separates the
    // two.
    for (const char* url : {"presentation/slide_index", "PRESENTATION/ACTIVE", "x/playlist/focused",
                            "/presentation/current", "playlist/current"})
        EXPECT_TRUE(HTTPProPresenterService::isRelevantUpdate(url)) << url;
    // Extra characters at the end or glued on in front make it another path, and timers are not
    // followed through the stream.
    for (const char* url : {"presentation/slide_index2", "xpresentation/active", "timers/current", "playlist/activex"})
        EXPECT_FALSE(HTTPProPresenterService::isRelevantUpdate(url)) << url;
    // The uuid is put in upper case, so both spellings of it lead to the same cache entry.
    EXPECT_EQ(HTTPProPresenterService::slideKey("ab12-cd", 3), "AB12-CD#3");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
