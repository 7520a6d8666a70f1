// The audio-interface outputs alone, against a fake host, fake devices and fake sinks: a line
// holds its language, starts its lane and plays its tap; the online output takes the lines
// over; what pauses the main line; a save that fails and a change the route refuses.
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "engine/interface_outputs/InterfaceOutputController.hpp"
#include "fakes/FakeInterfaceOutputsHost.hpp"
#include "fakes/FakeInterfaceSink.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using State = InterfaceOutputStatus::State;

// Members are destroyed in reverse order, so the area goes first, while the sinks, devices, host
// and io it was built from still exist. Keep area last.
struct Rig {
    boost::asio::io_context io;
    test::FakeInterfaceOutputsHost host;
    std::shared_ptr<test::FakeOutputDevices> devices = std::make_shared<test::FakeOutputDevices>(
        std::vector<OutputDeviceInfo>{{"usb-1", "Focusrite", 8, false, "usb"}});
    test::FakeInterfaceSinks sinks;
    std::shared_ptr<SessionInterfaceOutputs> area;

    // The starting service is live, in the sermon scene for room and visitors, with German as
    // source and voices for en and fr. Each later test departs from this state on purpose.
    Rig()
    {
        host.current_service.live = true;
        host.current_service.scene = Scene::sermon;
        host.current_service.visitorScene = Scene::sermon;
        host.current_service.source = "de";
        host.current_service.laneCapable = {"en", "fr"};
        // The clock belongs to the host, so the shared pointer gets a deleter that does nothing. A
        // normal deleter would free a member of host.
        area = SessionInterfaceOutputs::create(
            host, io.get_executor(),
            {true, devices, sinks.factory(), std::shared_ptr<const Clock>(&host.clock, [](const Clock*) {})});
    }
    // The controller may not exist if nothing was refreshed or saved, hence the null check before
    // its outputs are closed.
    ~Rig()
    {
        if (auto* controller = area->existingController()) controller->closeAll();
    }
    // The result starts as T{}, so T must be default constructible. The detached token drops an
    // exception, so a task that throws also returns T{}.
    template <class T> T run(boost::asio::awaitable<T> task)
    {
        T out{};
        boost::asio::co_spawn(
            io, [&]() -> boost::asio::awaitable<void> { out = co_await std::move(task); }, boost::asio::detached);
        io.run();
        // A context that ran out of work counts as stopped, and the next run() would return at
        // once without this restart.
        io.restart();
        return out;
    }
    void run(boost::asio::awaitable<void> task)
    {
        boost::asio::co_spawn(io, std::move(task), boost::asio::detached);
        io.run();
        io.restart();
    }
    // ASSERT_TRUE leaves just this function when the JSON is refused. The test then goes on with
    // the settings unchanged.
    void configure(const std::string& json)
    {
        InterfaceOutputSettings s;
        ASSERT_TRUE(s.apply(JSON::parse(json)));
        host.current.interfaceOutput = s;
    }
};

TEST(SessionInterfaceOutputs, ALineHoldsItsLanguageStartsItsLaneAndPlaysItsTap)
{
    Rig rig;
    // Two lines are set up: the main one in English and an extra one with the original sound on
    // channels 3/4. That is why two sinks are expected below.
    rig.configure(
        R"({"enabled":true,"deviceUID":"usb-1","language":"en","extras":[{"language":"original","channels":"3/4"}]})");
    rig.run(rig.area->refresh());
    EXPECT_EQ(rig.host.holds, (std::vector<bool>{true})) << "the sermon line holds the input";
    EXPECT_EQ(rig.host.started, (std::vector<std::string>{"en"}));
    EXPECT_EQ(rig.host.languageUpdates, 1);
    EXPECT_TRUE(rig.host.logged("Ausgang Interface: Stimme en gestartet (zählt als Hörer)"));
    EXPECT_TRUE(rig.area->carries("en"));
    // The original needs no voice lane. It shows up as a hold on the input, while heldCodes lists
    // just "en".
    EXPECT_FALSE(rig.area->carries("original"));
    EXPECT_EQ(rig.area->runtime().heldCodes, (std::set<std::string>{"en"}));
    const auto tap = rig.host.current_service.lanes.at("en");
    EXPECT_TRUE(tap->isEnabled());
    // The feed must be the very tap of the host's lane, compared by pointer, not a second one for
    // the same language.
    EXPECT_EQ(rig.area->runtime().feed, tap);
    ASSERT_EQ(rig.sinks.count(), 2u);

    const auto status = rig.area->status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, State::running);
    EXPECT_EQ(status->languageName, "English");
    EXPECT_EQ(status->deviceName, "Focusrite");
    const auto events = rig.host.all<PipelineEvent::InterfaceOutput>();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back().value, *status);

    // Again: nothing new starts, an unchanged status is not sent twice.
    rig.run(rig.area->refresh());
    EXPECT_EQ(rig.host.started.size(), 1u);
    EXPECT_EQ(rig.host.all<PipelineEvent::InterfaceOutput>().size(), 1u);

    // A removed line lets go of its language at once.
    rig.host.clock.advance(3);
    rig.configure(R"({"enabled":true,"deviceUID":"usb-1","language":"original"})");
    rig.run(rig.area->refresh());
    EXPECT_EQ(rig.host.released, (std::vector<std::string>{"en"}));
    EXPECT_TRUE(rig.area->runtime().heldCodes.empty());
    EXPECT_DOUBLE_EQ(rig.area->runtime().lastHeldAt.at("en"), rig.host.now());
}

TEST(SessionInterfaceOutputs, TheOnlineOutputTakesTheLinesOver)
{
    Rig rig;
    rig.configure(R"({"enabled":true,"deviceUID":"usb-1","language":"en",
                      "extras":[{"language":"de","channels":"3/4"},{"language":"original","channels":"5/6"}]})");
    rig.run(rig.area->refresh());
    // Of the three lines just one language is left, because "de" is the service's source and
    // "original" is the sermon itself.
    EXPECT_EQ(rig.area->onlineLanguages(), (std::vector<std::string>{"en"})) << "not the sermon's, not the sermon line";
    rig.run(rig.area->setOnline(true));
    EXPECT_TRUE(rig.area->runtime().online);
    // The settings still name "en", yet going online must stop carrying it here, disable its tap
    // and clear the feed.
    EXPECT_FALSE(rig.area->carries("en"));
    EXPECT_FALSE(rig.host.current_service.lanes.at("en")->isEnabled());
    EXPECT_FALSE(rig.area->runtime().feed);
}

TEST(SessionInterfaceOutputs, WhatPausesTheMainLine)
{
    // Each change edits the running service or the settings in place. The text is the reason that
    // follows the fixed prefix "Sprache pausiert: ".
    struct Case {
        std::string what;
        std::function<void(SessionInterfaceOutputs::Service&, AppSettings&)> change;
        std::string text;
    };
    const std::vector<Case> cases{
        {"paused", [](auto& s, auto&) { s.paused = true; }, "Sitzung pausiert"},
        {"song", [](auto& s, auto&) { s.scene = Scene::song; }, "Lied"},
        {"singing at the gate",
         [](auto& s, auto& settings) {
             // The scene itself stays sermon here. Visitor singing together with the sound gate
             // gives its own reason, "Gesang" instead of "Lied".
             s.visitorScene = Scene::song;
             settings.soundGate = true;
         },
         "Gesang"},
        {"sermon language", [](auto& s, auto&) { s.source = "en"; }, "Ausgangssprache ist English"},
        {"overloaded", [](auto& s, auto&) { s.resources = ResourceLevel::red; }, "Computer überlastet, nur Text"},
        {"no voice", [](auto& s, auto&) { s.laneCapable.clear(); }, "keine Stimme für English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps one change from leaking into the next.
        Rig rig;
        rig.configure(R"({"enabled":true,"deviceUID":"usb-1","language":"en"})");
        rig.run(rig.area->refresh());
        // Running first proves that the pause comes from the change alone.
        ASSERT_EQ(rig.area->state(), State::running);
        c.change(rig.host.current_service, rig.host.current);
        // No refresh happens in between, so state() has to take the host's present values when it
        // is asked.
        EXPECT_EQ(rig.area->state(), State::paused);
        const auto status = rig.area->status();
        EXPECT_EQ(status->state, State::paused);
        EXPECT_EQ(status->stateText, "Sprache pausiert: " + c.text);
    }
}

TEST(SessionInterfaceOutputs, AFailedSaveStillAppliesAndABadChangeIsRefused)
{
    Rig rig;
    rig.host.storeFailure = "Platte voll";
    InterfaceOutputSettings next;
    ASSERT_TRUE(next.apply(JSON::parse(R"({"enabled":true,"deviceUID":"usb-1","language":"en"})")));
    // The input names the device by UID alone. Saving looks up its name and falls back to stereo
    // on channels 1/2, even though storing fails.
    const auto saved = rig.run(rig.area->save(next));
    EXPECT_EQ(rig.host.stores, 1);
    EXPECT_TRUE(rig.host.logged("Ausgang Interface: Einstellungen nicht gespeichert (Platte voll)"));
    EXPECT_TRUE(rig.host.logged("Ausgang Interface an: Sprache en, Focusrite, Kanal 1/2 (Stereo)"));
    EXPECT_EQ(rig.host.current.interfaceOutput.deviceName, "Focusrite");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->state, State::running);

    // The bodies fail for different reasons: no object, an unknown language and unreadable
    // channels.
    for (const std::string body : {"[]", R"({"language":"xx"})", R"({"channels":"drei"})"}) {
        SCOPED_TRACE(body);
        bool refused = false;
        // The lambda is a temporary whose captures the coroutine uses. That works because run()
        // drains io before the full expression ends. Another exception type would be dropped,
        // leave refused false and fail the test.
        rig.run([&]() -> boost::asio::awaitable<void> {
            try {
                co_await rig.area->change(body);
            } catch (const ControllerError&) {
                refused = true;
            }
        }());
        EXPECT_TRUE(refused);
    }
    // saves and stores are separate counters; the save at the top of this test was counted in
    // stores.
    EXPECT_EQ(rig.host.saves, 0) << "nothing refused is saved";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
