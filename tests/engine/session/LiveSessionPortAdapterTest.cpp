// The running session as the account and online-sending parts see it: the sermon language and
// the offered targets, the glossary's round trip, the input tap with the meter hold "plattform",
// and nothing at all once the session is gone.

#include "engine/session/LiveSessionPortAdapter.hpp"

#include <gtest/gtest.h>

#include "engine/SessionRig.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Each entry meets a different rule: de is offered but is the source, en and uk are offered
// targets, fr is not offered.
const char* adapterSettings = R"({"sourceLanguage": "de", "languages": [
    {"code": "de", "nativeName": "Deutsch", "englishName": "German", "rtl": false, "offered": true},
    {"code": "en", "nativeName": "English", "englishName": "English", "rtl": false, "offered": true},
    {"code": "fr", "nativeName": "Français", "englishName": "French", "rtl": false, "offered": false},
    {"code": "uk", "nativeName": "Українська", "englishName": "Ukrainian", "rtl": false, "offered": true}]})";

// Takes one adapter through a whole cycle: it reads the languages, writes the glossary and reads
// it back, sets tap and hold, sends one chunk through, then takes both away.
TEST(LiveSessionPortAdapter, LanguagesGlossaryTapAndHold)
{
    test::SessionRig rig;
    // The test keeps its own pointer to the source, so it can push audio once tap and hold are in
    // place.
    auto pushSource = std::make_shared<test::PushSource>();
    rig.build(adapterSettings, [&](LiveSessionConfig& c) { c.audioSource = pushSource; });
    auto adapter = std::make_shared<LiveSessionPortAdapter>(rig.session);

    LiveSessionPort::Languages offered;
    rig.await([&]() -> boost::asio::awaitable<void> { offered = co_await adapter->languages(); });
    EXPECT_EQ(offered.source, "de");
    // The offered ones in table order (the settings may add languages of newer defaults).
    const auto& z = offered.targets;
    // This also proves that en is there, since a missing en would give end(), which is less than
    // nothing. A missing uk would still pass here, so the next line looks for it on its own.
    EXPECT_LT(std::find(z.begin(), z.end(), "en"), std::find(z.begin(), z.end(), "uk"));
    EXPECT_NE(std::find(z.begin(), z.end(), "uk"), z.end());
    EXPECT_EQ(std::find(z.begin(), z.end(), "fr"), z.end());
    EXPECT_EQ(std::find(z.begin(), z.end(), "de"), z.end());

    GlossaryEntry glossaryEntry{"Petrikirche", {{"en", "St Peter's"}}, "", "Konto", std::nullopt, "", {}, false};
    std::vector<GlossaryEntry> wasRead;
    rig.await([&]() -> boost::asio::awaitable<void> {
        std::vector<GlossaryEntry> entries{glossaryEntry};
        co_await adapter->setGlossary(std::move(entries));
        wasRead = co_await adapter->glossary();
    });
    ASSERT_EQ(wasRead.size(), 1u);
    EXPECT_EQ(wasRead[0].term, "Petrikirche");
    EXPECT_EQ(wasRead[0].group, "Konto");

    // The tap adds to this variable through a reference; the last steps take the tap out while the
    // variable still exists.
    std::size_t heard = 0;
    rig.await([&]() -> boost::asio::awaitable<void> {
        LiveSessionPort::InputTap tap = [&heard](std::span<const std::int16_t> samples, double) {
            heard += samples.size();
        };
        co_await adapter->setInputTap(std::move(tap));
        co_await adapter->setInputMeterHold("plattform", true, false);
    });
    rig.onSession([&] {
        EXPECT_TRUE(rig.probe().inputMonitor().holders().contains("plattform"));
        EXPECT_TRUE(static_cast<bool>(rig.probe().pipeline().inputTap));
    });
    // The hold runs the input monitor, whose chunks reach the tap.
    pushSource->push(AudioChunk{std::vector<std::int16_t>(480, 100), 48000, 0});
    ASSERT_TRUE(rig.runUntil([&] { return heard == 480; }));
    // Starts as true, so the false expected below has to come from localRunning.
    bool live = true;
    rig.await([&]() -> boost::asio::awaitable<void> {
        co_await adapter->setInputMeterHold("plattform", false, false);
        co_await adapter->setInputTap({});
        live = co_await adapter->localRunning();
    });
    EXPECT_FALSE(live);
    rig.onSession([&] {
        EXPECT_FALSE(rig.probe().inputMonitor().holders().contains("plattform"));
        EXPECT_FALSE(static_cast<bool>(rig.probe().pipeline().inputTap));
    });
}

// An empty weak pointer locks to null just as one does whose session has been destroyed, so no
// session has to be built and ended here.
TEST(LiveSessionPortAdapter, WithoutTheSessionEveryCallAnswersEmpty)
{
    boost::asio::io_context io;
    LiveSessionPortAdapter adapter{std::weak_ptr<LiveSession>{}};
    // The results start with contents, so the empty values expected below show that the calls
    // really answered.
    LiveSessionPort::Languages offered{"x", {"y"}};
    std::vector<std::string> onlineLanguages{"z"};
    bool live = true;
    test::runOn(io, [&]() -> boost::asio::awaitable<void> {
        offered = co_await adapter.languages();
        onlineLanguages = co_await adapter.onlineOutputLanguages();
        live = co_await adapter.localRunning();
        // These two give no result to compare; the coroutine only has to get past them without a
        // session.
        co_await adapter.localStart();
        co_await adapter.setOnlineOutput(true);
    }());
    EXPECT_TRUE(offered.source.empty());
    EXPECT_TRUE(offered.targets.empty());
    EXPECT_TRUE(onlineLanguages.empty());
    EXPECT_FALSE(live);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
