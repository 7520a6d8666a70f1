/*
 * Exercises the remote control of a session in two halves: its access token, and the actions a
 * panel sends. The token tests build a rig without starting a service and compare what the role
 * answers with what settings.json holds and what the log says. The action tests start an idle
 * service, send actions by name and read the JSON status that comes back. Calls to the roles are
 * coroutines, so small helpers await them on the rig and hand plain values to the checks. Text is
 * compared exactly, so a reworded German message or log line breaks a test here.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/remote/SessionRemote.hpp"
#include "server/photo/PhotoCodec.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::SessionRig;

// The coroutine writes into a local by reference, which works because await returns after it has
// finished. On a session without a stored token this call is also what creates one, so calling it
// changes state.
std::string remoteTokenOf(SessionRig& rig)
{
    std::string token;
    rig.await([&]() -> boost::asio::awaitable<void> {
        token = co_await rig.session->roles().get<RemoteController>()->remoteToken();
    });
    return token;
}

// A failure to save leaves this helper as a WriteError, which one test below relies on.
std::string regenerated(SessionRig& rig)
{
    std::string token;
    rig.await([&]() -> boost::asio::awaitable<void> {
        token = co_await rig.session->roles().get<RemoteController>()->regenerateRemoteToken();
    });
    return token;
}

// Accepts exactly 24 lowercase hex digits: "0123456789abcdef01234567" passes with 16 + 8
// characters, while an uppercase "A" or a 25th digit fails.
bool isTokenText(const std::string& token)
{
    return token.size() == 24 && std::all_of(token.begin(), token.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Reads the file afresh on each call. If the key is absent the result is "fehlt", so a token that
// was not stored shows up as a plain mismatch.
std::string storedToken(SessionRig& rig)
{
    return JSON::parse(test::readText(rig.dir / "settings.json")).value("remoteToken", std::string("fehlt"));
}

// Counts messages equal to the whole text. A line with anything appended, such as the token
// itself, would not be counted.
long tokenLogLines(const SessionRig& rig)
{
    const auto messages = rig.logMessages();
    return std::count(messages.begin(), messages.end(), "Neues Vuvezivir-Token erzeugt");
}

// The first request has to come before the file is read, because it is what makes the token. The
// second request must return the same token and leave the log count at one.
TEST(LiveSessionRemote, AFreshInstallationMakesStoresAndLogsOneTokenOnFirstUse)
{
    SessionRig rig;
    rig.build("");
    const std::string token = remoteTokenOf(rig);
    EXPECT_TRUE(isTokenText(token)) << token;
    EXPECT_EQ(storedToken(rig), token);
    EXPECT_EQ(tokenLogLines(rig), 1);
    EXPECT_EQ(remoteTokenOf(rig), token);
    EXPECT_EQ(tokenLogLines(rig), 1);
}

TEST(LiveSessionRemote, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    SessionRig rig;
    rig.build(R"({"remoteToken": "0123456789abcdef01234567"})");
    const auto role = rig.session->roles().get<RemoteController>();
    EXPECT_TRUE(test::isTheArea<SessionRemote>(role, rig.session));
    // From the context itself, off the session's strand, as a server connection calls it.
    std::string before, token;
    // The last argument drives the rig until the coroutine reports that it is done; the test
    // thread has to step the context itself for the work to advance.
    test::runOffStrand(
        rig.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            before = co_await role->remoteToken();
            token = co_await role->regenerateRemoteToken();
        },
        [&](const auto& done) {
            while (!done()) rig.step();
        });
    // Both calls ran in one coroutine, so this is the token from before the replacement made right
    // after it.
    EXPECT_EQ(before, "0123456789abcdef01234567");
    EXPECT_TRUE(isTokenText(token)) << token;
    EXPECT_EQ(storedToken(rig), token);
    EXPECT_EQ(remoteTokenOf(rig), token);
}

TEST(LiveSessionRemote, AStoredTokenIsKept)
{
    SessionRig rig;
    rig.build(R"({"remoteToken": "0123456789abcdef01234567"})");
    EXPECT_EQ(remoteTokenOf(rig), "0123456789abcdef01234567");
    // Reading a stored token is no creation, so the log line stays away.
    EXPECT_EQ(tokenLogLines(rig), 0);
}

// Regenerating twice shows that each new token differs from its predecessor. The role and the file
// must both hold the second, and each regeneration logs its own line.
TEST(LiveSessionRemote, RegenerationReplacesTheTokenAtOnce)
{
    SessionRig rig;
    rig.build(R"({"remoteToken": "0123456789abcdef01234567"})");
    const std::string first = regenerated(rig);
    const std::string second = regenerated(rig);
    EXPECT_TRUE(isTokenText(first)) << first;
    EXPECT_TRUE(isTokenText(second)) << second;
    EXPECT_NE(first, "0123456789abcdef01234567");
    EXPECT_NE(first, second);
    EXPECT_EQ(remoteTokenOf(rig), second);
    EXPECT_EQ(storedToken(rig), second);
    EXPECT_EQ(tokenLogLines(rig), 2);
}

TEST(LiveSessionRemote, ATokenThatCannotBeSavedIsUsedAllTheSame)
{
    SessionRig rig;
    rig.build("");
    // A folder where the settings file should be: every save fails.
    std::filesystem::remove(rig.dir / "settings.json");
    std::filesystem::create_directory(rig.dir / "settings.json");
    const std::string token = remoteTokenOf(rig);
    EXPECT_TRUE(isTokenText(token)) << token;
    // The same token comes back although nothing is on disk, so it is kept in memory.
    EXPECT_EQ(remoteTokenOf(rig), token);
    const auto messages = rig.logMessages();
    // Exactly one line after two requests: the second finds the token in memory and does not
    // report a failed save again.
    EXPECT_EQ(std::count_if(
                  messages.begin(), messages.end(),
                  [](const std::string& m) { return m.starts_with("Fernsteuerungs-Schlüssel nicht gespeichert: "); }),
              1);
}

// The counterpart to first use: here a working token already exists, so a failed save is an error
// to the caller and the old token stays valid.
TEST(LiveSessionRemote, ARegenerationThatCannotBeSavedFailsAndKeepsTheOldToken)
{
    SessionRig rig;
    rig.build(R"({"remoteToken": "0123456789abcdef01234567"})");
    std::filesystem::remove(rig.dir / "settings.json");
    std::filesystem::create_directory(rig.dir / "settings.json");
    try {
        regenerated(rig);
        // Reached if regeneration returns normally. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "a token not on disk was handed out";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "settings.json nicht gespeichert: an Stelle der Datei steht ein Ordner");
    }
    EXPECT_EQ(remoteTokenOf(rig), "0123456789abcdef01234567");
    // The log line belongs to a token that took effect, so a failed regeneration leaves the count
    // at zero.
    EXPECT_EQ(tokenLogLines(rig), 0);
}

// A running service whose remote actions the tests send as the panel would.
struct RemoteSession : test::IdleService {
    RemoteSession() { start(""); }
    // Returns the reply as unparsed text, because parsing would hide how the slashes are escaped
    // and whether the document is on one line.
    std::string raw(const std::string& action, std::optional<std::string> argument = std::nullopt)
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> {
            reply = co_await session->roles().get<RemoteController>()->remote(action, argument);
        });
        return reply;
    }
    JSON send(const std::string& action, std::optional<std::string> argument = std::nullopt)
    {
        return JSON::parse(raw(action, std::move(argument)));
    }
    // Returns the text of the refusal and checks on the way that it counts as a bad request. An
    // accepted action yields a marker that equals none of the expected texts, so it fails the
    // comparison.
    std::string refusal(const std::string& action, std::optional<std::string> argument = std::nullopt)
    {
        try {
            raw(action, std::move(argument));
        } catch (const ControllerError& e) {
            EXPECT_EQ(e.kind(), ControllerError::Kind::badRequest) << action;
            return e.what();
        }
        return "<keine Ablehnung>";
    }
    // Asks the session itself, independently of the reply to the remote action, so a reply that
    // merely claims the pause is noticed.
    bool sessionPaused()
    {
        bool paused = false;
        await([&]() -> boost::asio::awaitable<void> { paused = (co_await session->status()).paused; });
        return paused;
    }
    // Saves a card and returns its id. This relies on the saved card being the last in the
    // returned profiles.
    std::string card(const std::string& name, const std::string& gender)
    {
        std::string reply;
        const std::string body = JSON{{"name", name}, {"gender", gender}}.dump();
        await([&]() -> boost::asio::awaitable<void> {
            reply = co_await session->roles().get<SpeakerController>()->saveSpeaker(body);
        });
        return JSON::parse(reply)["profiles"].back()["id"];
    }
};

// One card is saved but not chosen. It appears under "cards", while "speaker" and "speakerID" stay
// null rather than being left out.
TEST(LiveSessionRemote, TheStatusDocumentHasItsElevenKeysAndNullsWithoutACard)
{
    RemoteSession s;
    s.card("Pastorin Jäger", "female");
    const JSON doc = s.send("status");
    std::vector<std::string> keys;
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    // The comparison covers names and order, so adding, dropping or renaming a key fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"automatic", "cards", "costPerMinute", "detected", "live", "mode",
                                              "paused", "sound", "speaker", "speakerID", "state"}));
    EXPECT_TRUE(doc["automatic"].get<bool>());
    EXPECT_EQ(doc["mode"], "auto");
    EXPECT_TRUE(doc["live"].get<bool>());
    EXPECT_FALSE(doc["paused"].get<bool>());
    EXPECT_TRUE(doc["speaker"].is_null());
    EXPECT_TRUE(doc["speakerID"].is_null());
    EXPECT_TRUE(doc["detected"].is_string());
    EXPECT_TRUE(doc["costPerMinute"].is_number());
    ASSERT_EQ(doc["cards"].size(), 1u);
    EXPECT_EQ(doc["cards"][0]["name"], "Pastorin Jäger");
    EXPECT_EQ(doc["cards"][0]["photo"], "");
    // The size is pinned too, so a further field in a card's entry is noticed.
    EXPECT_EQ(doc["cards"][0].size(), 3u);
}

// The toggle goes from running to paused and back. A repeated "pause" leaves the session paused,
// unlike the toggle, and "resume" ends it.
TEST(LiveSessionRemote, TogglePausePausesAndResumesAndTheAnswerShowsIt)
{
    RemoteSession s;
    EXPECT_TRUE(s.send("toggle-pause")["paused"].get<bool>());
    EXPECT_TRUE(s.sessionPaused());
    EXPECT_FALSE(s.send("toggle-pause")["paused"].get<bool>());
    EXPECT_TRUE(s.send("pause")["paused"].get<bool>());
    EXPECT_TRUE(s.send("pause")["paused"].get<bool>());
    EXPECT_FALSE(s.send("resume")["paused"].get<bool>());
    EXPECT_FALSE(s.sessionPaused());
}

TEST(LiveSessionRemote, TheSpeakerActionsSetTheModeAndACardIsNamed)
{
    RemoteSession s;
    const std::string id = s.card("Pastor Walther", "male");
    struct Case {
        std::string action;
        std::optional<std::string> argument;
        std::string mode;
        bool automatic;
    };
    // The cases run in this order on one service. "male" carries an argument that must have no
    // effect, a chosen card reports its id as the mode, and "auto" comes last to show the way back
    // from a card.
    const std::vector<Case> cases{{"female", std::nullopt, "female", false},
                                  {"male", "ignoriert", "male", false},
                                  {"speaker", id, id, false},
                                  {"auto", std::nullopt, "auto", true}};
    for (const auto& c : cases) {
        const JSON doc = s.send(c.action, c.argument);
        EXPECT_EQ(doc["mode"], c.mode) << c.action;
        EXPECT_EQ(doc["automatic"].get<bool>(), c.automatic) << c.action;
        if (c.action == "speaker") {
            EXPECT_EQ(doc["speakerID"], id);
            EXPECT_EQ(doc["speaker"], "Pastor Walther");
            EXPECT_EQ(doc["state"], "speaker");
        }
    }
}

TEST(LiveSessionRemote, RefusalsChangeNothing)
{
    RemoteSession s;
    // Sets a mode other than the initial "auto", so a refused action that reset the mode would be
    // seen at the end.
    s.send("female");
    struct Case {
        std::string action;
        std::optional<std::string> argument;
        std::string refusal;
    };
    // Action names are case-sensitive, and "cards" is a key of the status, not an action. A
    // missing and an unknown speaker give different texts.
    const std::vector<Case> cases{{"Pause", std::nullopt, "Unbekannte Aktion „Pause“"},
                                  {"cards", std::nullopt, "Unbekannte Aktion „cards“"},
                                  {"", std::nullopt, "Unbekannte Aktion „“"},
                                  {"speaker", std::nullopt, "Sprecher fehlt"},
                                  {"speaker", "niemand", "Sprecher unbekannt"}};
    for (const auto& c : cases) EXPECT_EQ(s.refusal(c.action, c.argument), c.refusal) << c.action;
    const JSON doc = s.send("status");
    EXPECT_FALSE(doc["paused"].get<bool>());
    EXPECT_EQ(doc["mode"], "female");
}

TEST(LiveSessionRemote, APhotoIsItsAddressWithEscapedSlashes)
{
    RemoteSession s;
    const std::string id = s.card("Pastor Walther", "male");
    RGBImage image(40, 40);
    const auto png = encodePNG(image);
    ASSERT_TRUE(png);
    s.await([&]() -> boost::asio::awaitable<void> {
        co_await s.session->roles().get<SpeakerController>()->setSpeakerPhoto(id, *png);
    });
    const std::string raw = s.raw("status");
    // The escaped form is looked for in the raw text. The parser turns "\/" back into "/", as the
    // check on the parsed address shows. The value after "v=" is left open.
    EXPECT_NE(raw.find("\\/api\\/speakers\\/" + id + "\\/photo?v="), std::string::npos) << raw;
    EXPECT_EQ(raw.find('\n'), std::string::npos);
    const std::string photo = JSON::parse(raw)["cards"][0]["photo"];
    EXPECT_TRUE(photo.starts_with("/api/speakers/" + id + "/photo?v=")) << photo;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
