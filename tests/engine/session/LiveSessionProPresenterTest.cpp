/*
 * Runs a session whose presenter link and connection test are fakes, and checks how settings, link
 * events and the presenter role act on it. The session makes its link through the fixture's
 * factory, which keeps a pointer to it, so a test can push events into the link and then compare
 * the session's state, log and sent events. The helpers let the session run for a few milliseconds
 * after a change, so that its effects are there to compare. begin() has to come first, as it
 * installs the fakes and sets up the session.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeProPresenterService.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::FakeProPresenterService;
using test::IdleService;

// The host has a space at each end, which the endpoint compared below no longer has. No port is
// set here, and that endpoint has 1025.
const char* linked = R"({"propresenterEnabled": true, "propresenterHost": " 10.0.0.5 ", "soundGate": false})";

// The member link points to the link made last, and made counts them: a count that stays the same
// after a settings change shows that the session kept its link instead of building another.
struct LinkedService : IdleService {
    std::shared_ptr<FakeProPresenterService> link;
    int made = 0;
    // Counts the calls that got as far as connecting, so a port refused earlier leaves no trace
    // here.
    std::atomic<int> connectionTests = 0;

    // With live false the session is prepared but not started; it still makes its link if the
    // settings ask for one.
    void begin(const std::string& settings = linked, bool live = true)
    {
        auto adjust = [this](LiveSessionConfig& c) {
            // Both replacements capture this and no local variable, because the session still
            // calls the connection test after begin() has returned.
            c.propresenter.service = [this](ProPresenterServiceOptions options) {
                ++made;
                link = std::make_shared<FakeProPresenterService>(std::move(options));
                return link;
            };
            c.propresenter.testConnection = [this](ProPresenterEndpoint endpoint)
                -> boost::asio::awaitable<std::variant<ProPresenterVersion, std::string>> {
                ++connectionTests;
                // This one host name stands for a machine that does not answer. A string in the
                // variant is the failure, a version the success.
                if (endpoint.host == "unerreichbar") co_return std::string("Keine Verbindung zu ProPresenter");
                ProPresenterVersion version;
                version.name = "Bühne";
                version.apiVersion = "v1";
                co_return version;
            };
        };
        if (live) {
            start(settings, 0, adjust);
        } else {
            setUp(settings, 0, adjust);
            await([&] { return session->prepare(); });
        }
        runFor(std::chrono::milliseconds(5));
    }
    // Needs a link, so begin() must have run with settings that give one.
    void push(ProPresenterEvent event)
    {
        link->push(std::move(event));
        runFor(std::chrono::milliseconds(5));
    }
    // The session's ProPresenter role, as the server asks it.
    ProPresenterControllerPtr presenter() { return session->roles().get<ProPresenterController>(); }
    // The JSON holds only what changes: an update with just a port leaves the host as it was.
    void update(const std::string& json)
    {
        await([&]() -> boost::asio::awaitable<void> {
            co_await session->roles().get<SettingsController>()->updateSettings(json);
        });
        runFor(std::chrono::milliseconds(10));
    }
};

// Five ports go in. 0, -1 and 65536 lie outside the range and come back with the error text, while
// 65535 and 1 are its two ends and pass, which leaves two connection tests in the count.
TEST(LiveSessionProPresenter, ConnectionTestRefusesUnusablePortsWithoutConnecting)
{
    LinkedService s;
    s.begin();
    std::vector<ProPresenterTestResult> results;
    s.await([&]() -> boost::asio::awaitable<void> {
        for (int port : {0, -1, 65536, 65535, 1})
            results.push_back(co_await s.presenter()->propresenterTest("buehne", port));
    });
    ASSERT_EQ(results.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(results[i].ok) << i;
        EXPECT_EQ(results[i].error, std::optional<std::string>("Port muss zwischen 1 und 65535 liegen")) << i;
    }
    EXPECT_TRUE(results[3].ok);
    EXPECT_TRUE(results[4].ok);
    EXPECT_EQ(s.connectionTests, 2);
}

// Follows one link through its life: made once from the settings, moved in place when the port
// changes, and stopped when the host becomes empty.
TEST(LiveSessionProPresenter, TheSettingsMakeRepointAndRemoveTheLink)
{
    LinkedService s;
    s.begin();
    ASSERT_EQ(s.made, 1);
    EXPECT_EQ(s.link->options.endpoint, (ProPresenterEndpoint{"10.0.0.5", 1025}));
    EXPECT_EQ(s.link->starts, 1);
    EXPECT_TRUE(s.logged("ProPresenter-Anbindung an 10.0.0.5:1025, Bibeln: "));
    ASSERT_TRUE(s.probe().propresenter().state().status);

    // Moving the link must not send a status event, so the number taken here has to hold after the
    // update.
    const auto events = s.all<PipelineEvent::Propresenter>().size();
    s.update(R"({"propresenter": {"port": 1026}})");
    EXPECT_EQ(s.made, 1);
    EXPECT_EQ(s.link->endpoints.back(), (ProPresenterEndpoint{"10.0.0.5", 1026}));
    EXPECT_EQ(s.all<PipelineEvent::Propresenter>().size(), events);
    auto lines = s.logMessages();
    // rfind with position 0 matches only at the start of a line. The one match comes from begin(),
    // so the move to port 1026 logged no second line.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("ProPresenter-Anbindung an", 0) == 0; }),
              1);

    auto link = s.link;
    s.update(R"({"propresenter": {"host": ""}})");
    EXPECT_EQ(link->stops, 1);
    EXPECT_TRUE(s.logged("ProPresenter-Anbindung aus"));
    EXPECT_FALSE(s.probe().propresenter().state().status);
    // The link is already gone at this point. Switching it off as well must not log its end again,
    // so only the lines added after this count are searched.
    const auto count = s.logMessages().size();
    s.update(R"({"propresenter": {"enabled": false}})");
    lines = s.logMessages();
    EXPECT_EQ(std::count(lines.begin() + static_cast<std::ptrdiff_t>(count), lines.end(), "ProPresenter-Anbindung aus"),
              0);
}

// The link's own timers would keep the runtime busy, and the program running, after the
// session's shutdown.
TEST(LiveSessionProPresenter, ShutdownStopsTheLinkLiveOrNot)
{
    // A session that was only prepared holds a link too, so both cases must end with exactly one
    // stop.
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "prepared only");
        LinkedService s;
        s.begin(linked, live);
        ASSERT_TRUE(s.link);
        // This pointer keeps the fake alive after the session drops its own, so the stops can
        // still be read.
        auto link = s.link;
        EXPECT_EQ(link->stops, 0);
        s.onSession([&] { s.session->shutdown(); });
        s.runFor(std::chrono::milliseconds(5));
        EXPECT_EQ(link->stops, 1);
        EXPECT_FALSE(s.probe().propresenter().state().link) << "the session lets go of it";
    }
}

// A playlist event with a scene does two things: it sets the scene and has the link rebuild the
// slide context once. A repeat of the same event does neither again, and a scene set by hand takes
// over from the automatic one.
TEST(LiveSessionProPresenter, PlaylistChangesSteerTheSceneAndTheContext)
{
    LinkedService s;
    s.begin();
    // The context must be in place before the push, which is what fetches it. Its one presentation
    // has two empty slides and no verses, hence the 2 and 0 in the log line.
    s.link->nextContext.createdAt = 1'700'000'000;
    s.link->nextContext.playlists = {ContextPlaylist{"p1", "Sonntag", {ContextPresentation{"u1", "Lied", {{}, {}}}}}};
    s.push({ProPresenterEvent::PlaylistChanged{"Lobpreis", Scene::song, std::nullopt}});
    EXPECT_EQ(s.session->service().scene, Scene::song);
    EXPECT_EQ(s.session->service().sceneSource, "auto");
    EXPECT_TRUE(s.logged("Szene lied (ProPresenter: Lobpreis)"));
    EXPECT_EQ(s.link->refreshes, 1);
    EXPECT_TRUE(s.logged("Folien-Kontext übernommen: 2 Folien, 0 Verse; Erkennungs-Hinweise gelten ab dem nächsten "
                         "Pipeline-Start"));
    EXPECT_FALSE(s.probe().propresenter().state().contextRefreshing);

    s.push({ProPresenterEvent::PlaylistChanged{"Lobpreis", Scene::song, std::nullopt}});
    EXPECT_EQ(s.link->refreshes, 1) << "the same playlist starts no rebuild";

    // A scene set by hand is also reported to the link, and the source goes from "auto" back to
    // "manual".
    s.await([&] { return s.session->setScene(Scene::sermon); });
    EXPECT_EQ(s.link->manualChanges, 1);
    EXPECT_EQ(s.session->service().sceneSource, "manual");
}

// The same event switches the scene to song in the test above; here the sound gate is on, and both
// scene and source must stay as they were.
TEST(LiveSessionProPresenter, WithTheSoundGateAPlaylistNeverSetsTheScene)
{
    LinkedService s;
    s.begin(R"({"propresenterEnabled": true, "propresenterHost": "pp", "soundGate": true})");
    const Scene before = s.session->service().scene;
    s.push({ProPresenterEvent::PlaylistChanged{"Lobpreis", Scene::song, std::nullopt}});
    EXPECT_EQ(s.session->service().scene, before);
    EXPECT_EQ(s.session->service().sceneSource, "manual");
}

// A countdown goes out as an event of its own kind. The status event is held back as long as the
// countdown is the only difference, and the last step shows that a changed connection still sends
// one.
TEST(LiveSessionProPresenter, ACountdownAloneGivesNoStatusEvent)
{
    LinkedService s;
    s.begin();
    s.push({ProPresenterEvent::Connection{true}});
    const auto statusEvents = s.all<PipelineEvent::Propresenter>().size();
    // The link's status changes along with the event, so the session does see a different status
    // and has to leave the countdown out when it compares.
    s.link->status.countdown = CountdownState{};
    s.push({ProPresenterEvent::Countdown{CountdownState{}}});
    EXPECT_EQ(s.all<PipelineEvent::Countdown>().size(), 1u);
    EXPECT_EQ(s.all<PipelineEvent::Propresenter>().size(), statusEvents);
    s.link->status.connected = true;
    s.push({ProPresenterEvent::Connection{true}});
    EXPECT_EQ(s.all<PipelineEvent::Propresenter>().size(), statusEvents + 1);
}

// The hints arrive after the slide and still stand first in the context, so its order is fixed and
// does not follow arrival. A blank line separates the two parts.
TEST(LiveSessionProPresenter, TheSlideTextJoinsTheHints)
{
    LinkedService s;
    s.begin();
    s.onSession([&] { EXPECT_EQ(s.probe().updateTranslationContext(), ""); });
    s.push({ProPresenterEvent::ActiveSlide{3, "Gott ist Liebe", SlideTextSource::api, 1.0, {}}});
    s.await([&] { return s.session->setHints("Taufe"); });
    s.onSession([&] { EXPECT_EQ(s.probe().updateTranslationContext(), "Taufe\n\nCurrent slide:\nGott ist Liebe"); });
}

// Empty settings give no link. Playlists, refresh and thumbnail need one and are refused; context
// and status answer with nothing, while the connection test and the mapping work without it.
TEST(LiveSessionProPresenter, OperationsWithoutALink)
{
    LinkedService s;
    s.begin("{}", false);
    std::vector<std::string> refusals;
    // Only refusals of the kind unavailable are collected. An operation that goes through adds
    // nothing, and the comparison with three texts then fails.
    auto refused = [&](std::function<boost::asio::awaitable<void>()> op) {
        s.await([&]() -> boost::asio::awaitable<void> {
            try {
                co_await op();
            } catch (const ControllerError& e) {
                if (e.kind() == ControllerError::Kind::unavailable) refusals.push_back(e.text());
            }
        });
    };
    refused([&]() -> boost::asio::awaitable<void> { co_await s.presenter()->propresenterPlaylists(true); });
    refused([&]() -> boost::asio::awaitable<void> { co_await s.presenter()->propresenterRefresh(); });
    refused([&]() -> boost::asio::awaitable<void> { co_await s.presenter()->propresenterThumbnail(2); });
    EXPECT_EQ(refusals, std::vector<std::string>(3, "ProPresenter nicht eingerichtet (Einstellungen → ProPresenter)"));

    // Both start filled, so the empty results expected below must come from the calls.
    std::optional<SlideContext> context = SlideContext{};
    std::optional<ProPresenterStatus> status = ProPresenterStatus{};
    ProPresenterTestResult reached, unreachable;
    std::optional<ControllerError> badMapping;
    PlaylistMapping stored, reread;
    s.await([&]() -> boost::asio::awaitable<void> {
        context = co_await s.presenter()->propresenterContext();
        status = co_await s.presenter()->propresenterStatus();
        reached = co_await s.presenter()->propresenterTest("buehne", 1025);
        unreachable = co_await s.presenter()->propresenterTest("unerreichbar", 1025);
        try {
            co_await s.presenter()->setPropresenterMapping(R"({"entries": [{"name": "x", "scene": "tanz"}]})");
        } catch (const ControllerError& e) {
            badMapping = e;
        }
        // The refused mapping must leave nothing behind: this single entry is all that is stored
        // and read back.
        stored = co_await s.presenter()->setPropresenterMapping(R"([{"name": "Predigt", "scene": "predigt"}])");
        reread = co_await s.presenter()->propresenterMapping();
    });
    EXPECT_FALSE(context);
    EXPECT_FALSE(status);
    EXPECT_TRUE(reached.ok);
    EXPECT_EQ(reached.name, std::optional<std::string>("Bühne"));
    EXPECT_FALSE(reached.error);
    EXPECT_FALSE(unreachable.ok);
    // A failure encodes to these two keys alone; a field without a value is left out, not written
    // as null.
    EXPECT_EQ(json::encode(unreachable), (JSON{{"ok", false}, {"error", "Keine Verbindung zu ProPresenter"}}));
    ASSERT_TRUE(badMapping);
    EXPECT_EQ(*badMapping, ControllerError::badRequest("Zuordnung ungültig"));
    ASSERT_EQ(stored.entries.size(), 1u);
    EXPECT_EQ(reread, stored);
    EXPECT_TRUE(s.logged("ProPresenter-Zuordnung gespeichert: 1 Einträge"));
}

// Whoever holds the role keeps the whole session alive, since the role is a part of the session
// and shares its reference count.
TEST(LiveSessionProPresenter, TheProPresenterRoleIsTheAreaAndHoldsTheSession)
{
    LinkedService s;
    s.begin(linked, false);
    const auto role = s.presenter();
    EXPECT_EQ(dynamic_cast<SessionProPresenter*>(role.get()), &s.probe().propresenter());
    // Two shared pointers of which neither is ordered before the other by owner have the same
    // control block, even if they point to different objects.
    EXPECT_FALSE(role.owner_before(s.session) || s.session.owner_before(role))
        << "the role shares the session's ownership";
}

// With a link in place, the role hands the calls on to it, including the reload flag and the slide
// number.
TEST(LiveSessionProPresenter, OperationsThroughTheLink)
{
    LinkedService s;
    s.begin();
    s.link->playlistList = {{"p1", "Sonntag"}};
    std::vector<ProPresenterPlaylist> playlists;
    std::string thumbnail;
    std::vector<GlossarySuggestion> suggestions;
    s.await([&]() -> boost::asio::awaitable<void> {
        playlists = co_await s.presenter()->propresenterPlaylists(true);
        thumbnail = co_await s.presenter()->propresenterThumbnail(4);
        suggestions = co_await s.presenter()->propresenterSuggestions();
    });
    EXPECT_EQ(playlists, s.link->playlistList);
    EXPECT_EQ(s.link->reloads, std::vector<bool>{true});
    EXPECT_EQ(thumbnail, "jpeg 4 400");
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].term, "Zachäus");
    // A term of the glossary is suggested no more.
    GlossaryEntry known;
    // Only the term is filled in, so the term alone is enough to drop the suggestion.
    known.term = "Zachäus";
    s.await([&]() -> boost::asio::awaitable<void> {
        co_await s.session->roles().get<GlossaryController>()->setGlossary({known});
        suggestions = co_await s.presenter()->propresenterSuggestions();
    });
    EXPECT_TRUE(suggestions.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
