#include "server/history/HistoryAreas.hpp"

#include <gtest/gtest.h>

#include "HistoryFakes.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::HistoryLoop;
using test::HistorySession;

class HistoryAreas : public ::testing::Test {
protected:
    HistoryAreas() { history->connect(kelvane::HistoryAreas::forController(ControllerRoles::of(session))); }

    // Runs `change` inside the wrapper for `area`, as a route does.
    template <class T> T wrapped(const std::string& area, std::function<asio::awaitable<T>()> change,
                                 std::optional<std::string> was = std::nullopt)
    {
        return loop.run(history->recorded<T>(area, std::move(was), HistorySource::human, std::move(change)));
    }
    std::vector<HistoryEntry> entries() { return loop.run(history->entries(100)).undoable; }
    std::string failureOf(asio::awaitable<void> op)
    {
        try {
            loop.run(std::move(op));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "kein Fehler";
    }
    void writeCards(const std::string& target) { loop.run(history->findArea("sprecher")->write(target)); }

    HistoryLoop loop;
    std::shared_ptr<HistorySession> session = std::make_shared<HistorySession>();
    HistoryPtr history = std::make_shared<History>(loop.io.get_executor());
};

TEST_F(HistoryAreas, TenAreasWithoutControlAdapters)
{
    const auto areas = kelvane::HistoryAreas::forController(ControllerRoles::of(session));
    std::vector<std::string> names;
    for (const auto& a : areas) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"einstellungen", "glossar", "hinweise", "sprecher", "ablauf", "training",
                                               "zuordnung", "interface", "video", "apps"}));
    const auto registered = history->areaNames();
    EXPECT_TRUE(std::is_sorted(registered.begin(), registered.end()));
    EXPECT_EQ(std::count(registered.begin(), registered.end(), "zugaenge"), 0);
    EXPECT_EQ(history->findArea("hinweise")->title, "Hinweise für heute");

    history->connect({kelvane::HistoryAreas::accesses({}, {})});
    EXPECT_EQ(history->findArea("zugaenge")->title, "Zugänge (OSC, RossTalk, Vuvezivir)");
}

TEST_F(HistoryAreas, SettingsRecordOnlyComparedPathsAndUndoThroughTheSession)
{
    session->setSettings(JSON::parse(
        R"({"audio":{"gainDb":0,"input":"a"},"online":{"address":"x"},"lookahead":{"ranges":{}},"adminPassword":"p"})"));
    auto update = [this](const char* patch) {
        return [this, patch]() -> asio::awaitable<std::string> { co_return co_await session->updateSettings(patch); };
    };
    wrapped<std::string>("einstellungen", update(R"({"online":{"address":"y"},"lookahead":{"ranges":{"a":1}}})"));
    EXPECT_TRUE(entries().empty());

    wrapped<std::string>("einstellungen", update(R"({"audio":{"gainDb":6,"input":"b"},"adminPassword":"q"})"));
    const auto listed = entries();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].was, "Einstellungen: Gain");
    EXPECT_EQ(listed[0].alt, R"({"audio":{"gainDb":0}})");

    session->setSettings(JSON::parse(R"({"audio":{"gainDb":6,"input":"c"},"adminPassword":"r"})"));
    ASSERT_TRUE(loop.run(history->undo()));
    EXPECT_EQ(session->settings(), JSON::parse(R"({"audio":{"gainDb":0,"input":"c"},"adminPassword":"r"})"));
    ASSERT_TRUE(loop.run(history->repeat()));
    EXPECT_EQ(session->settings()["audio"]["gainDb"], 6);
}

TEST_F(HistoryAreas, ReadersOfTheSmallerAreas)
{
    // Interface: only the "settings" member counts, and its device name not at all.
    session->setInterfaceAnswer(R"({"status":{}})");
    EXPECT_EQ(loop.run(history->findArea("interface")->read()), std::nullopt);
    session->setInterfaceAnswer(R"({"settings":{"deviceName":"A","enabled":true},"status":{}})");
    auto answer = [this](const char* text) {
        return [this, text]() -> asio::awaitable<void> {
            session->setInterfaceAnswer(text);
            co_return;
        };
    };
    wrapped<void>("interface", answer(R"({"settings":{"deviceName":"B","enabled":true},"status":{"x":1}})"));
    EXPECT_TRUE(entries().empty());
    wrapped<void>("interface", answer(R"({"settings":{"deviceName":"B","enabled":false}})"));
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].was, "Ausgang zum Interface");

    // The running order and the training data are read in their stored form (a session
    // without training has none); connected apps have no owner here: nothing is recorded.
    EXPECT_EQ(loop.run(history->findArea("ablauf")->read()), std::optional<std::string>(R"({"eintraege":[]})"));
    EXPECT_EQ(loop.run(history->findArea("training")->read()),
              std::optional<std::string>(R"({"examples":[],"ignored":[]})"));
    EXPECT_EQ(loop.run(history->findArea("apps")->read()), std::nullopt);
    EXPECT_EQ(loop.run(history->findArea("zuordnung")->read()), std::optional<std::string>(R"({"entries":[]})"));
}

TEST_F(HistoryAreas, GlossaryAndHintsWriters)
{
    GlossaryEntry amen;
    amen.term = "Amen";
    session->setGlossaryEntries({amen});
    EXPECT_EQ(failureOf(history->findArea("glossar")->write(R"({"term":"x"})")), "Glossar ungültig");
    EXPECT_EQ(failureOf(history->findArea("glossar")->write("[1]")), "Glossar ungültig");
    ASSERT_EQ(session->glossaryEntries().size(), 1u);

    auto setGlossary = [this](std::vector<std::string> terms) {
        return [this, terms]() -> asio::awaitable<void> {
            std::vector<GlossaryEntry> entries;
            for (const auto& t : terms) entries.push_back(GlossaryEntry{t, {}, {}, {}, {}, {}, {}, false});
            co_await session->setGlossary(entries);
        };
    };
    wrapped<void>("glossar", setGlossary({"Amen", "Gnade"}));
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].was, "Glossar-Eintrag ‚Gnade‘ angelegt");
    ASSERT_TRUE(loop.run(history->undo()));
    ASSERT_EQ(session->glossaryEntries().size(), 1u);
    EXPECT_EQ(session->glossaryEntries()[0].term, "Amen");

    session->setHintsText("Taufe");
    loop.run(history->findArea("hinweise")->write(R"({"hints":5})"));
    EXPECT_EQ(session->hints(), "");
    auto setHints = [this]() -> asio::awaitable<void> { co_await session->setHints("Abendmahl"); };
    wrapped<void>("hinweise", setHints);
    EXPECT_EQ(entries()[0].was, "Hinweise für heute");
    ASSERT_TRUE(loop.run(history->undo()));
    EXPECT_EQ(session->hints(), "");
}

TEST_F(HistoryAreas, RestoringSpeakerCardsDeletesImportsAndSetsPictures)
{
    const std::string picture = base64Encode("JPEG-bytes");
    session->setCards(JSON::parse(R"([{"id":"a","name":"Anna","photoBase64":"old"},{"id":"b","name":"Bert"}])"));
    writeCards(R"([{"id":"a","name":"Anna","photoBase64":")" + picture +
               R"("},{"id":"c","name":"Carl","gender":"m","hidden":"ja","photoBase64":")" + picture + R"("}])");
    EXPECT_EQ(
        session->calls(),
        (std::vector<std::string>{
            "deleteSpeaker b",
            R"(importSpeakers [{"id":"a","name":"Anna"}])",
            R"(saveSpeaker {"cloneConsentAt":null,"color":null,"elevenVoiceID":"","hidden":false,"id":"a","name":"Anna"})",
            "setSpeakerPhoto a JPEG-bytes",
            R"(importSpeakers [{"gender":"m","hidden":"ja","id":"c","name":"Carl","photoBase64":")" + picture +
                R"("}])",
            R"(saveSpeaker {"cloneConsentAt":null,"color":null,"elevenVoiceID":"","gender":"m","hidden":false,"id":"c","name":"Carl"})",
        }));
}

TEST_F(HistoryAreas, ARestoredCardWithoutAUsablePictureLosesIt)
{
    for (const char* photo : {"", R"(,"photoBase64":"")", R"(,"photoBase64":"ä!")"}) {
        session = std::make_shared<HistorySession>();
        history->connect(kelvane::HistoryAreas::forController(ControllerRoles::of(session)));
        session->setCards(JSON::parse(R"([{"id":"a","name":"Anna","photoBase64":"cGhvdG8="}])"));
        writeCards(std::string(R"([{"id":"a","name":"Anna")") + photo + "}]");
        const auto calls = session->calls();
        ASSERT_FALSE(calls.empty()) << photo;
        EXPECT_EQ(calls.back(), "deleteSpeakerPhoto a") << photo;
    }
}

TEST_F(HistoryAreas, AFailingDeletionEndsTheSpeakerWrite)
{
    session->setCards(JSON::parse(R"([{"id":"a"},{"id":"b"},{"id":"c","name":"C"}])"));
    session->failOn("deleteSpeaker a");
    EXPECT_EQ(failureOf(history->findArea("sprecher")->write(R"([{"id":"c","name":"D"}])")), "kaputt");
    EXPECT_EQ(session->calls(), std::vector<std::string>{"deleteSpeaker a"});
    EXPECT_EQ(failureOf(history->findArea("sprecher")->write(R"({"id":"c"})")), "Sprecherkarten nicht lesbar");
}

TEST_F(HistoryAreas, SpeakerCardRenameUndoneAndRedone)
{
    session->setCards(JSON::parse(R"([{"id":"1","name":"Anna","photoBase64":"cGhvdG8="}])"));
    auto rename = [this]() -> asio::awaitable<std::string> {
        co_return co_await session->saveSpeaker(R"({"id":"1","name":"Anne"})");
    };
    wrapped<std::string>("sprecher", rename);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].was, "Sprecherkarte ‚Anna‘ → ‚Anne‘");
    // The unchanged picture is not stored.
    EXPECT_EQ(entries()[0].alt.find("photoBase64"), std::string::npos);

    ASSERT_TRUE(loop.run(history->undo()));
    EXPECT_EQ(session->cards()[0]["name"], "Anna");
    EXPECT_EQ(session->cards()[0]["photoBase64"], "cGhvdG8=");
    ASSERT_TRUE(loop.run(history->repeat()));
    EXPECT_EQ(session->cards()[0]["name"], "Anne");
    for (const auto& call : session->calls()) EXPECT_EQ(call.find("Photo"), std::string::npos) << call;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
