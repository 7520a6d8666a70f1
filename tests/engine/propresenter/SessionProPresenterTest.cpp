// The ProPresenter link alone, against a fake session: the settings make, re-point and remove
// it; its events steer the slide text, the playlist's scene and speaker, the slide context and
// the screen; without a link the operations refuse or answer from the session's own state.

#include "engine/propresenter/SessionProPresenter.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/util/TaskGroup.hpp"
#include "fakes/FakeProPresenterHost.hpp"
#include "fakes/FakeProPresenterService.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::FakeProPresenterHost;
using test::FakeProPresenterService;

// Stands in for a session around one SessionProPresenter. The members are built top down, so
// `tasks` can take its executor from `io`, and `host` is there before `area` is given it. `link`
// stays empty until the settings first ask for a link, so a test has to call enable() before it
// uses `link` or push().
struct LinkAlone {
    boost::asio::io_context io;
    TaskGroup tasks{io.get_executor()};
    FakeProPresenterHost host;
    std::shared_ptr<FakeProPresenterService> link;
    int made = 0;
    std::shared_ptr<SessionProPresenter> area;

    // `withContext` gives the link a context file in the test's folder, prepared by it.
    explicit LinkAlone(bool withMakers = true, std::function<void(const std::filesystem::path&)> withContext = {})
    {
        SessionProPresenter::Setup setup;
        // Without this maker the setup carries no way to build a link, the case
        // WithoutAWayToMakeALinkItSaysSoOnce needs.
        if (withMakers)
            setup.makers.service = [this](ProPresenterServiceOptions options) {
                // The count tells a re-pointed link from a replaced one: a second maker call would
                // raise it to 2, a new endpoint on the same link leaves it at 1.
                ++made;
                link = std::make_shared<FakeProPresenterService>(std::move(options));
                return link;
            };
        setup.mappingURL = dir.path() / "propresenter-mapping.json";
        if (withContext) {
            setup.contextURL = dir.path() / "propresenter-context.json";
            // Has to run before the area is built, so that the file is already in its odd state
            // whenever the area first looks at it.
            withContext(*setup.contextURL);
        }
        setup.executor = io.get_executor();
        area = std::make_shared<SessionProPresenter>(host, std::move(setup), tasks);
        host.knownSpeakers = {"gast"};
        host.current.soundGate = false;
    }
    ~LinkAlone()
    {
        // The cancelled tasks are run to their end here, while the area, the host and the link
        // still exist. Left to the destruction of `io`, which goes last, they would be torn down
        // after the members they use.
        tasks.cancelAll();
        settle();
    }

    // Runs what is ready, without waiting for anything.
    void settle()
    {
        // An io_context that ran out of work counts as stopped, and poll() would then return 0 at
        // once. restart() has to come before each new round.
        io.restart();
        while (io.poll() > 0) {}
    }
    template <class T> T run(boost::asio::awaitable<T> task)
    {
        // The handler holds its own share of the outcome, so a task that is still suspended when
        // run() is left by an exception has no dangling place to write to.
        auto outcome = std::make_shared<std::pair<std::optional<T>, std::exception_ptr>>();
        boost::asio::co_spawn(io, std::move(task), [outcome](std::exception_ptr e, T value) {
            outcome->second = e;
            // On failure asio passes a default-made value beside the exception, so the value is
            // taken only when `e` is empty.
            if (!e) outcome->first.emplace(std::move(value));
        });
        // The task must be able to finish on ready handlers alone. One that waits for a timer or
        // another thread would leave no value to return here.
        settle();
        if (outcome->second) std::rethrow_exception(outcome->second);
        return std::move(*outcome->first);
    }
    void run(boost::asio::awaitable<void> task)
    {
        // Wraps the void task in one that returns a bool, so the template above serves both. The
        // task goes in as a parameter because a coroutine keeps its parameters in its own frame,
        // while a capture would live in the temporary lambda.
        run([](boost::asio::awaitable<void> t) -> boost::asio::awaitable<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)));
    }
    // A task started on another executor than the link's own, run to its end.
    template <class T> T elsewhere(boost::asio::awaitable<T> task)
    {
        return test::runReadyOnOwnStrand(io, std::move(task));
    }
    // The blanks in the default address are deliberate: the first test expects the endpoint to
    // come out as "pp". Calling this again with other values changes the settings of a link that
    // already exists.
    void enable(const std::string& address = " pp ", std::int64_t port = 1025)
    {
        host.current.propresenterEnabled = true;
        host.current.propresenterHost = address;
        host.current.propresenterPort = port;
        run(area->applySettings());
    }
    void push(ProPresenterEvent event)
    {
        // Needs a link, so enable() comes first. Settling afterwards lets the area take in the
        // event before the test looks at the results.
        link->push(std::move(event));
        settle();
    }

    test::TempDir dir;
};

TEST(SessionProPresenter, TheSettingsMakeRepointAndRemoveTheLink)
{
    LinkAlone s;
    auto language = [](std::string code, bool offered) {
        Language out;
        out.code = std::move(code);
        out.offered = offered;
        return out;
    };
    // Three cases for the target languages: "en" is offered and passed on, "fr" is held back
    // because it is not offered, and "de" is left out although it is offered.
    s.host.current.languages = {language("de", true), language("en", true), language("fr", false)};
    s.enable();
    ASSERT_EQ(s.made, 1);
    EXPECT_EQ(s.link->options.endpoint, (ProPresenterEndpoint{"pp", 1025}));
    EXPECT_EQ(s.link->options.targetLanguages, std::vector<std::string>{"en"});
    EXPECT_EQ(s.link->starts, 1);
    EXPECT_TRUE(s.host.logged("ProPresenter-Anbindung an pp:1025, Bibeln: "));
    ASSERT_TRUE(s.area->status());

    s.enable("pp", 1026);
    EXPECT_EQ(s.made, 1) << "a new port re-points the link";
    EXPECT_EQ(s.link->endpoints.back(), (ProPresenterEndpoint{"pp", 1026}));

    auto link = s.link;
    // `propresenterEnabled` is still true here, so the empty address alone is enough to stop and
    // drop the link.
    s.host.current.propresenterHost = "";
    s.run(s.area->applySettings());
    EXPECT_EQ(link->stops, 1);
    EXPECT_FALSE(s.area->state().link);
    EXPECT_FALSE(s.area->status());
    EXPECT_TRUE(s.host.logged("ProPresenter-Anbindung aus"));
}

TEST(SessionProPresenter, WithoutAWayToMakeALinkItSaysSoOnce)
{
    LinkAlone s(false);
    s.enable();
    // The port differs from the first call, so the settings really changed and the area has a
    // reason to try again. The message must still not be repeated.
    s.enable("pp", 1026);
    int lines = 0;
    // Counts the lines, since merely finding the message would not show that it came once.
    for (const auto& line : s.host.log)
        if (line.message == "ProPresenter-Anbindung: in dieser Version nicht eingebaut") ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(s.area->state().link);
}

TEST(SessionProPresenter, AContextFileThatCannotBeUsedIsSaidAndKept)
{
    namespace fs = std::filesystem;
    // A directory stands where the file should be, so it cannot be read as a file. The entry
    // inside it shows afterwards that nothing was cleared away, and the link is started all the
    // same.
    LinkAlone folder(true, [](const fs::path& file) { fs::create_directories(file / "inhalt"); });
    folder.enable();
    EXPECT_TRUE(folder.host.logged("ProPresenter-Kontext: propresenter-context.json nicht lesbar, bleibt liegen ("));
    EXPECT_TRUE(fs::is_directory(folder.dir.path() / "propresenter-context.json" / "inhalt"));
    EXPECT_EQ(folder.link->starts, 1);

    // This is well-formed JSON that still does not fit a context. Unlike the directory above, such
    // a file is moved aside, its content unchanged, and the area goes on without a context.
    LinkAlone broken(true, [](const fs::path& file) { test::writeText(file, R"({"playlists":[{"id":3}]})"); });
    broken.enable();
    EXPECT_TRUE(broken.host.logged("ProPresenter-Kontext: propresenter-context.json unlesbar ("));
    EXPECT_TRUE(broken.host.logged("), beiseitegelegt als propresenter-context.json.broken-"));
    EXPECT_FALSE(fs::exists(broken.dir.path() / "propresenter-context.json"));
    int aside = 0;
    // The end of the new name is not known to the test, so the file is found by its prefix.
    // Exactly one may exist, holding the same text as before.
    for (const auto& entry : fs::directory_iterator(broken.dir.path()))
        if (entry.path().filename().string().starts_with("propresenter-context.json.broken-")) {
            ++aside;
            EXPECT_EQ(test::readText(entry.path()), R"({"playlists":[{"id":3}]})");
        }
    EXPECT_EQ(aside, 1);
    EXPECT_FALSE(broken.area->state().slideContext);
}

TEST(SessionProPresenter, EventsSteerTheSlideThePlaylistAndTheContext)
{
    LinkAlone s;
    s.enable();
    // The slide carries one verse reference, 1 John 4:16, which is why the host is asked to
    // prepare 1 verse "der aktiven Folie".
    s.push({ProPresenterEvent::ActiveSlide{3, "Gott ist Liebe", SlideTextSource::api, 1.0, {{"1John", 4, 16}}}});
    EXPECT_EQ(s.area->currentSlideText(), "Gott ist Liebe");
    EXPECT_EQ(s.host.prepared.back(), (std::pair<std::size_t, std::string>{1, "der aktiven Folie"}));
    EXPECT_EQ(s.host.hintsHandedOver, 1);

    // Has to be set before the playlist event, because that event triggers the refresh which
    // fetches it. One presentation with two empty slides gives the "2 Folien, 0 Verse" expected
    // below.
    s.link->nextContext.playlists = {ContextPlaylist{"p1", "Sonntag", {ContextPresentation{"u1", "Lied", {{}, {}}}}}};
    // The event names a scene and a speaker. "gast" is among the speakers the constructor made
    // known to the host, so the choice is taken over.
    s.push({ProPresenterEvent::PlaylistChanged{"Lobpreis", Scene::song, std::string("gast")}});
    EXPECT_EQ(s.host.scenes, (std::vector<std::pair<Scene, std::string>>{{Scene::song, "ProPresenter: Lobpreis"}}));
    EXPECT_EQ(s.host.speaker, "gast");
    EXPECT_TRUE(s.host.logged("Sprecher aus ProPresenter: gast"));
    EXPECT_EQ(s.link->refreshes, 1);
    ASSERT_TRUE(s.area->slideContext());
    EXPECT_EQ(s.area->slideContext()->slideCount(), 2);
    EXPECT_TRUE(s.host.logged("Folien-Kontext übernommen: 2 Folien, 0 Verse"));
    EXPECT_FALSE(s.area->state().contextRefreshing);
    EXPECT_EQ(s.area->currentPlaylistName(), std::optional<std::string>("Lobpreis"));

    // The same playlist again: no rebuild, and the speaker already chosen is not logged anew.
    const auto lines = s.host.log.size();
    s.push({ProPresenterEvent::PlaylistChanged{"Lobpreis", std::nullopt, std::string("gast")}});
    EXPECT_EQ(s.link->refreshes, 1);
    EXPECT_EQ(s.host.log.size(), lines);

    // A new playlist name with a speaker the host does not know: the name is reported in the log
    // instead of being passed over silently.
    s.push({ProPresenterEvent::PlaylistChanged{"Abend", std::nullopt, std::string("niemand")}});
    EXPECT_TRUE(s.host.logged("ProPresenter-Zuordnung nennt unbekannten Sprecher niemand"));
}

TEST(SessionProPresenter, TheScreenGoesThroughThePlannerAndACountdownAloneIsNoStatusChange)
{
    LinkAlone s;
    s.enable();
    s.push({ProPresenterEvent::Connection{true}});
    // Taken after the connection event, so that the growth checked further down comes from the
    // screen event alone.
    const auto statusEvents = s.host.all<PipelineEvent::Propresenter>().size();

    ScreenSlide slide;
    slide.index = 2;
    slide.text = "Psalm 23";
    ScreenMatch match;
    match.id = "lesung";
    // The planner's answer must be in place before the screen event, which the area completes with
    // this match before it publishes the screen.
    s.host.plannerMatch = match;
    s.push({ProPresenterEvent::Screen{ScreenState{}, slide}});
    const auto screens = s.host.all<PipelineEvent::Screen>();
    ASSERT_EQ(screens.size(), 1u);
    ASSERT_TRUE(screens[0].value.matched);
    EXPECT_EQ(screens[0].value.matched->id, "lesung");
    ASSERT_TRUE(s.area->status());
    EXPECT_EQ(s.area->status()->screen, screens[0].value) << "the status carries the session's screen state";

    const auto afterScreen = s.host.all<PipelineEvent::Propresenter>().size();
    EXPECT_GT(afterScreen, statusEvents);
    // The link's own status changes together with the event. A comparison of whole statuses would
    // see a difference, yet the number of status events has to stay as it was.
    s.link->status.countdown = CountdownState{};
    s.push({ProPresenterEvent::Countdown{CountdownState{}}});
    EXPECT_EQ(s.host.countdowns.size(), 1u);
    EXPECT_EQ(s.host.all<PipelineEvent::Countdown>().size(), 1u);
    EXPECT_EQ(s.host.all<PipelineEvent::Propresenter>().size(), afterScreen);
}

TEST(SessionProPresenter, WithoutALinkOperationsRefuseOrAnswerFromTheSession)
{
    LinkAlone s;
    std::vector<std::string> refusals;
    // Collects the texts of refusals of the kind `unavailable`. A ControllerError of another kind
    // adds nothing, and the comparison with three texts then fails.
    auto refused = [&](boost::asio::awaitable<void> op) {
        try {
            s.run(std::move(op));
        } catch (const ControllerError& e) {
            if (e.kind() == ControllerError::Kind::unavailable) refusals.push_back(e.text());
        }
    };
    auto area = s.area;
    // The small coroutines drop the different result types, so the three operations fit the one
    // signature of `refused`.
    refused([](auto a) -> boost::asio::awaitable<void> { co_await a->playlists(false); }(area));
    refused([](auto a) -> boost::asio::awaitable<void> { co_await a->refresh(); }(area));
    refused([](auto a) -> boost::asio::awaitable<void> { co_await a->thumbnail(1); }(area));
    EXPECT_EQ(refusals, std::vector<std::string>(3, "ProPresenter nicht eingerichtet (Einstellungen → ProPresenter)"));

    // Reading is no refusal without a link: the context comes back empty, and so does the list of
    // suggestions.
    EXPECT_FALSE(s.run(s.area->context()));
    EXPECT_TRUE(s.run(s.area->suggestions({})).empty());
    try {
        s.run(s.area->setMapping("kein json"));
        ADD_FAILURE() << "a bad mapping is refused";
    } catch (const ControllerError& e) {
        EXPECT_EQ(e, ControllerError::badRequest("Zuordnung ungültig"));
    }
    // A valid mapping is kept without a link too, and reading it back gives the same value that
    // setMapping returned.
    const auto stored = s.run(s.area->setMapping(R"([{"name": "Predigt", "scene": "predigt"}])"));
    EXPECT_EQ(s.run(s.area->mapping()), stored);

    // The running order's verses make a context of their own, each verse joining once.
    const PreparedVerse psalm{{"Ps", 23, 1}, "Der Herr ist mein Hirte", {}};
    const PreparedVerse john{{"John", 3, 16}, "Also hat Gott die Welt geliebt", {}};
    EXPECT_EQ(s.area->joinVerses({psalm}, 100), 1u);
    // The psalm joined at 100 and is skipped here, so john alone counts and the result is 1. The
    // empty list then adds 0.
    EXPECT_EQ(s.area->joinVerses({psalm, john}, 200), 1u);
    EXPECT_EQ(s.area->joinVerses({}, 300), 0u);
    ASSERT_TRUE(s.area->slideContext());
    // The context keeps the time of the first join. The later joins at 200 and 300 leave it alone.
    EXPECT_EQ(s.area->slideContext()->createdAt, 100);
    EXPECT_EQ(s.area->slideContext()->preparedVerses, (std::vector<PreparedVerse>{psalm, john}));
    EXPECT_EQ(s.run(s.area->context()), s.area->slideContext());
}

TEST(SessionProPresenter, TheRoleEntersTheStrandFromAnyExecutor)
{
    LinkAlone s;
    // The calls go through the interface while `elsewhere` runs them on a strand of its own, so
    // each operation has to reach the area's executor by itself and bring its result or exception
    // back.
    ProPresenterController& role = *s.area;
    EXPECT_FALSE(s.elsewhere(role.propresenterStatus()));
    EXPECT_FALSE(s.elsewhere(role.propresenterContext()));
    const auto stored = s.elsewhere(role.setPropresenterMapping(R"([{"name": "Predigt", "scene": "predigt"}])"));
    ASSERT_EQ(stored.entries.size(), 1u);
    EXPECT_EQ(s.elsewhere(role.propresenterMapping()), stored);
    try {
        s.elsewhere(role.propresenterThumbnail(1));
        ADD_FAILURE() << "without a link the thumbnail is refused";
    } catch (const ControllerError& e) {
        EXPECT_EQ(e.kind(), ControllerError::Kind::unavailable);
    }

    // The suggestions leave out the terms the session's glossary holds.
    s.enable();
    ASSERT_TRUE(s.link);
    const auto offered = s.elsewhere(role.propresenterSuggestions());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].term, "Zachäus");
    // Changed without applying the settings again, so the glossary has to be consulted at the time
    // of each request. The one offered term drops out and the list is empty.
    s.host.glossaryTermsHeld = {"Zachäus"};
    EXPECT_TRUE(s.elsewhere(role.propresenterSuggestions()).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
