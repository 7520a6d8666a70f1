#include "server/history/Verlauf.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "HistoryLoop.hpp"
#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/ManualClock.hpp"
#include "server/history/VerlaufJSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::HistoryLoop;

// A settings area in memory: `teil` writes merge, the others replace.
struct MemoryArea {
    explicit MemoryArea(std::string s) : state(std::move(s)) {}
    std::string state;
    bool readable = true;
    std::optional<std::string> writeFailure;
    std::shared_ptr<asio::steady_timer> gate;
    int writes = 0;
};
using MemoryAreaPtr = std::shared_ptr<MemoryArea>;

asio::awaitable<std::optional<std::string>> readMemory(MemoryAreaPtr m)
{
    if (!m->readable) co_return std::nullopt;
    co_return m->state;
}

asio::awaitable<void> writeMemory(MemoryAreaPtr m, bool merge, std::string state)
{
    if (m->gate) {
        boost::system::error_code ignored;
        co_await m->gate->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    if (m->writeFailure) throw std::runtime_error(*m->writeFailure);
    ++m->writes;
    if (!merge) {
        m->state = std::move(state);
        co_return;
    }
    JSON current = JSON::parse(m->state);
    test::mergeHistoryPatch(current, JSON::parse(state));
    m->state = VerlaufJSON::daten(current);
}

VerlaufBereich memoryArea(std::string name, VerlaufArt art, MemoryAreaPtr m, VerlaufBereich::Beschreiben describe = {})
{
    const bool merge = std::holds_alternative<VerlaufTeil>(art);
    return VerlaufBereich{name,
                          "Titel " + name,
                          std::move(art),
                          [m] { return readMemory(m); },
                          [m, merge](std::string s) { return writeMemory(m, merge, std::move(s)); },
                          std::move(describe)};
}

class VerlaufActor : public ::testing::Test {
protected:
    void SetUp() override
    {
        verlauf->anschliessen({memoryArea("einstellungen", VerlaufTeil{}, settings),
                               memoryArea("glossar", VerlaufListe{std::nullopt, "term", true, {}, {}}, glossary),
                               memoryArea("hinweise", VerlaufGanz{}, hints)});
    }

    std::optional<VerlaufEintrag> record(const std::string& area, const std::string& before, const std::string& after,
                                         double at, VerlaufQuelle quelle = VerlaufQuelle::mensch)
    {
        return loop.run(verlauf->aufzeichnen(area, before, after, std::nullopt, quelle, at));
    }
    // A settings change of "gain" from a to b.
    std::optional<VerlaufEintrag> gain(int a, int b, double at, VerlaufQuelle quelle = VerlaufQuelle::mensch)
    {
        return record("einstellungen", JSON{{"gain", a}}.dump(), JSON{{"gain", b}}.dump(), at, quelle);
    }
    std::vector<std::int64_t> undoIDs()
    {
        std::vector<std::int64_t> ids;
        for (const auto& e : loop.run(verlauf->eintraege(1000)).rueck) ids.push_back(e.id);
        return ids;
    }
    void poll()
    {
        loop.io.restart();
        loop.io.poll();
    }

    HistoryLoop loop;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000.0);
    VerlaufPtr verlauf = std::make_shared<Verlauf>(loop.io.get_executor(), Verlauf::standardGrenze, clock);
    MemoryAreaPtr settings = std::make_shared<MemoryArea>(R"({"gain":1,"other":true})");
    MemoryAreaPtr glossary = std::make_shared<MemoryArea>(R"([{"term":"Amen"}])");
    MemoryAreaPtr hints = std::make_shared<MemoryArea>(R"({"hints":""})");
};

TEST(VerlaufRecords, SourcesAndContext)
{
    EXPECT_EQ(enumFromString<VerlaufQuelle>("claude"), VerlaufQuelle::claude);
    EXPECT_EQ(enumFromString<VerlaufQuelle>("Mensch"), std::nullopt);
    EXPECT_EQ(enumFromString<VerlaufQuelle>(""), std::nullopt);
    EXPECT_EQ(titel(VerlaufQuelle::mcp), "MCP");
    EXPECT_EQ(titel(VerlaufQuelle::app), "App");

    LiveRequestContext context;
    EXPECT_EQ(VerlaufKontext::quelle(context), VerlaufQuelle::mensch);
    VerlaufKontext::binden(context, VerlaufQuelle::api);
    EXPECT_EQ(VerlaufKontext::quelle(context), VerlaufQuelle::api);
}

TEST(VerlaufRecords, EntryJSONAndErrors)
{
    VerlaufEintrag e{7,  1'700'000'000.25, 1'700'000'001.0, "glossar", "Glossar", VerlaufQuelle::api, "{kaputt", "5",
                     "x"};
    const JSON plain = e.json(std::nullopt, false);
    EXPECT_EQ(plain, JSON::parse(R"({"id":7,"zeit":"2023-11-14T22:13:20.250Z","bereich":"glossar","was":"Glossar",
                                   "quelle":"api"})"));
    const JSON full = e.json("Glossar", true);
    EXPECT_EQ(full["bereichTitel"], "Glossar");
    EXPECT_TRUE(full["alt"].is_null());
    EXPECT_EQ(full["neu"], 5);

    VerlaufEintrag later = e;
    later.aktualisiert += 1;
    EXPECT_NE(e, later);
    EXPECT_EQ(std::string(VerlaufFehler::bereichFehlt("glossar").what()), "Bereich glossar ist gerade nicht verfügbar");
    EXPECT_EQ(verlaufZeit(0.9996), "1970-01-01T00:00:01.000Z");

    VerlaufBereich undescribed{"x", "Titel", VerlaufGanz{}, {}, {}, {}};
    EXPECT_EQ(undescribed.beschreibe(VerlaufAenderung{{"a"}, {}, JSON(1), JSON(2)}), "Titel");
}

TEST_F(VerlaufActor, LimitKeepsTheNewestEntries)
{
    for (int limit : {0, -3, 1}) {
        Verlauf small(loop.io.get_executor(), limit);
        EXPECT_EQ(small.grenze(), 1);
    }
    auto one = std::make_shared<Verlauf>(loop.io.get_executor(), 1);
    one->anschliessen({memoryArea("einstellungen", VerlaufTeil{}, settings)});
    loop.run(one->aufzeichnen("einstellungen", R"({"a":1})", R"({"a":2})", std::nullopt, VerlaufQuelle::mensch, 0));
    loop.run(one->aufzeichnen("einstellungen", R"({"b":1})", R"({"b":2})", std::nullopt, VerlaufQuelle::mensch, 0));
    const auto left = loop.run(one->eintraege(10)).rueck;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 2);

    for (int i = 0; i < 201; ++i) ASSERT_TRUE(gain(i, i + 1, 10.0 * i));
    const auto ids = undoIDs();
    ASSERT_EQ(ids.size(), 200u);
    EXPECT_EQ(ids.front(), 201);
    EXPECT_EQ(ids.back(), 2);
}

TEST_F(VerlaufActor, ChangesOfOneThingMergeWithinTheWindow)
{
    ASSERT_TRUE(gain(1, 2, 100.0));
    const auto merged = gain(2, 3, 101.5);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->id, 1);
    EXPECT_EQ(merged->alt, R"({"gain":1})");
    EXPECT_EQ(merged->neu, R"({"gain":3})");
    EXPECT_EQ(merged->zeit, 100.0);
    EXPECT_EQ(merged->aktualisiert, 101.5);
    // The window runs from the last merge, and exactly 2 s is outside it.
    ASSERT_TRUE(gain(3, 4, 103.0));
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});
    ASSERT_TRUE(gain(4, 5, 105.0));
    EXPECT_EQ(undoIDs(), (std::vector<std::int64_t>{2, 1}));
}

TEST_F(VerlaufActor, WhatMergesAndWhatDoesNot)
{
    // Changed back within the window: the entry is gone.
    ASSERT_TRUE(gain(1, 2, 0));
    ASSERT_TRUE(gain(5, 6, 10));
    EXPECT_EQ(gain(6, 5, 11), std::nullopt);
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});

    // Another source, another path, another area: new entries.
    ASSERT_TRUE(gain(1, 2, 20, VerlaufQuelle::mensch));
    EXPECT_EQ(gain(2, 3, 20.5, VerlaufQuelle::api)->id, 4);
    EXPECT_EQ(record("einstellungen", R"({"x":1})", R"({"x":2})", 21, VerlaufQuelle::api)->id, 5);
    EXPECT_EQ(record("hinweise", R"({"hints":"a"})", R"({"hints":"b"})", 22)->id, 6);
    EXPECT_EQ(record("hinweise", R"({"hints":"b"})", R"({"hints":"c"})", 22.5)->id, 7);

    // A clock that went back still merges.
    ASSERT_TRUE(gain(1, 2, 50));
    EXPECT_EQ(gain(2, 3, 49)->id, 8);

    // After an undo nothing merges, and a new change empties the redo list.
    ASSERT_TRUE(loop.run(verlauf->rueckgaengig()));
    EXPECT_EQ(gain(1, 2, 49.5)->id, 9);
    const auto listing = loop.run(verlauf->eintraege(10));
    EXPECT_TRUE(listing.vor.empty());

    // Unknown area, no JSON, nothing changed: nothing recorded.
    EXPECT_EQ(record("fremd", "{}", R"({"a":1})", 60), std::nullopt);
    EXPECT_EQ(record("einstellungen", "{", R"({"a":1})", 60), std::nullopt);
    EXPECT_EQ(record("einstellungen", R"({"a":1})", R"({"a":1})", 60), std::nullopt);
}

TEST_F(VerlaufActor, UndoAndRedoWriteTheStoredStatesBack)
{
    auto change = [&](std::string after) {
        return [this, after]() -> asio::awaitable<void> {
            settings->state = after;
            co_return;
        };
    };
    loop.run(verlauf->mit<void>("einstellungen", std::nullopt, VerlaufQuelle::api,
                                change(R"({"gain":5,"other":true,"added":1})")));
    settings->state = R"({"gain":5,"other":false,"added":1})"; // changed elsewhere since

    const auto undone = loop.run(verlauf->rueckgaengig());
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->quelle, VerlaufQuelle::api);
    // Only the recorded paths go back; "added" is written as null, "other" keeps its value.
    EXPECT_EQ(JSON::parse(settings->state), JSON::parse(R"({"gain":1,"other":false,"added":null})"));
    EXPECT_EQ(loop.run(verlauf->stand()).wiederholen, undone->was);

    const auto redone = loop.run(verlauf->wiederholen());
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->id, undone->id);
    EXPECT_EQ(JSON::parse(settings->state), JSON::parse(R"({"gain":5,"other":false,"added":1})"));
    EXPECT_EQ(loop.run(verlauf->wiederholen()), std::nullopt);

    // A list area: undo removes the added term and leaves a term added since.
    glossary->state = R"([{"term":"Amen"},{"term":"Gnade"}])";
    ASSERT_TRUE(record("glossar", R"([{"term":"Amen"}])", glossary->state, 100));
    glossary->state = R"([{"term":"Amen"},{"term":"Gnade"},{"term":"Segen"}])";
    ASSERT_TRUE(loop.run(verlauf->rueckgaengig()));
    EXPECT_EQ(glossary->state, R"([{"term":"Amen"},{"term":"Segen"}])");
}

TEST_F(VerlaufActor, NothingToUndoChangesNothing)
{
    const auto before = loop.run(verlauf->stand());
    EXPECT_EQ(loop.run(verlauf->rueckgaengig()), std::nullopt);
    EXPECT_EQ(loop.run(verlauf->wiederholen()), std::nullopt);
    EXPECT_EQ(loop.run(verlauf->stand()), before);
    EXPECT_EQ(before, (VerlaufStand{std::nullopt, std::nullopt, 0, 0}));
}

TEST_F(VerlaufActor, ASecondStepWhileOneWritesIsRefused)
{
    ASSERT_TRUE(gain(1, 2, 0));
    settings->gate = std::make_shared<asio::steady_timer>(loop.io, asio::steady_timer::time_point::max());
    std::optional<std::optional<VerlaufEintrag>> first;
    asio::co_spawn(loop.io, verlauf->rueckgaengig(), [&](std::exception_ptr e, std::optional<VerlaufEintrag> r) {
        ASSERT_FALSE(e);
        first = r;
    });
    poll();
    ASSERT_FALSE(first);

    std::exception_ptr second;
    asio::co_spawn(loop.io, verlauf->rueckgaengig(),
                   [&](std::exception_ptr e, std::optional<VerlaufEintrag>) { second = e; });
    // Recording goes on meanwhile.
    std::optional<VerlaufEintrag> recorded;
    asio::co_spawn(
        loop.io,
        verlauf->aufzeichnen("hinweise", R"({"hints":""})", R"({"hints":"x"})", std::nullopt, VerlaufQuelle::mensch, 5),
        [&](std::exception_ptr, std::optional<VerlaufEintrag> r) { recorded = r; });
    poll();
    ASSERT_TRUE(second);
    try {
        std::rethrow_exception(second);
    } catch (const VerlaufFehler& e) {
        EXPECT_EQ(std::string(e.what()), "Gerade läuft schon ein Rückgängig-Schritt");
    }
    ASSERT_TRUE(recorded);

    settings->gate->cancel();
    loop.io.restart();
    loop.io.run();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->id, 1);
    // The step found its entry by number below the newer one.
    const auto listing = loop.run(verlauf->eintraege(10));
    ASSERT_EQ(listing.rueck.size(), 1u);
    EXPECT_EQ(listing.rueck[0].id, recorded->id);
    ASSERT_EQ(listing.vor.size(), 1u);
    EXPECT_EQ(listing.vor[0].id, 1);
}

TEST_F(VerlaufActor, FailedStepsLeaveBothListsAsTheyWere)
{
    const auto entry = gain(1, 2, 0);
    ASSERT_TRUE(entry);
    auto failure = [&](auto op) -> std::string {
        try {
            loop.run(op());
        } catch (const VerlaufFehler& e) {
            return e.what();
        }
        return "kein Fehler";
    };
    auto undo = [&] { return verlauf->rueckgaengig(); };
    auto redo = [&] { return verlauf->wiederholen(); };

    verlauf->trennen("einstellungen");
    EXPECT_EQ(failure(undo), "Bereich einstellungen ist gerade nicht verfügbar");
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});

    verlauf->anschliessen({memoryArea("einstellungen", VerlaufTeil{}, settings)});
    settings->writeFailure = "Platte voll";
    EXPECT_EQ(failure(undo), entry->was + " ließ sich nicht rückgängig machen: Platte voll");
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});

    settings->writeFailure.reset();
    ASSERT_TRUE(loop.run(undo()));
    settings->writeFailure = "Platte voll";
    EXPECT_EQ(failure(redo), entry->was + " ließ sich nicht wiederholen: Platte voll");
    EXPECT_EQ(loop.run(verlauf->eintraege(10)).vor.size(), 1u);

    // A list area that cannot be read now.
    settings->writeFailure.reset();
    ASSERT_TRUE(record("glossar", R"([])", R"([{"term":"a"}])", 10));
    glossary->readable = false;
    EXPECT_EQ(failure(undo), "Bereich glossar ist gerade nicht verfügbar");
    glossary->readable = true;
    glossary->state = "kaputt";
    // The list apply's own failure passes on unchanged.
    EXPECT_EQ(failure(undo), "Stand nicht lesbar");
}

TEST_F(VerlaufActor, ListingsAreNewestFirst)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(gain(i, i + 1, 10.0 * i));
    for (int limit : {0, -1}) {
        const auto empty = loop.run(verlauf->eintraege(limit));
        EXPECT_TRUE(empty.rueck.empty() && empty.vor.empty());
    }
    const auto three = loop.run(verlauf->eintraege(3));
    ASSERT_EQ(three.rueck.size(), 3u);
    EXPECT_EQ(three.rueck[0].id, 5);
    EXPECT_EQ(three.rueck[2].id, 3);

    loop.run(verlauf->leeren());
    EXPECT_EQ(loop.run(verlauf->stand()).schritte, 0);
    EXPECT_EQ(gain(1, 2, 100)->id, 6);
}

TEST_F(VerlaufActor, ObserversSeeTheNewestSummary)
{
    auto stream = loop.run(verlauf->beobachten());
    auto next = [&] { return loop.run(stream.next()); };
    EXPECT_EQ(next(), (VerlaufStand{std::nullopt, std::nullopt, 0, 0}));
    ASSERT_TRUE(gain(1, 2, 0));
    ASSERT_TRUE(record("hinweise", R"({"hints":""})", R"({"hints":"x"})", 1));
    const auto seen = next();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->version, 2);
    EXPECT_EQ(seen->schritte, 2);
    EXPECT_EQ(seen->widerrufen, "Titel hinweise");

    // A stream that was dropped is let go at the next notification.
    {
        auto dropped = loop.run(verlauf->beobachten());
    }
    ASSERT_TRUE(gain(5, 6, 100));
    EXPECT_EQ(next()->version, 3);
}

TEST_F(VerlaufActor, TheWrapperRecordsAroundTheChange)
{
    auto setGain = [&](int value) {
        return [this, value]() -> asio::awaitable<int> {
            settings->state = JSON{{"gain", value}, {"other", true}}.dump();
            co_return value * 10;
        };
    };
    EXPECT_EQ(loop.run(verlauf->mit<int>("einstellungen", "Verstärkung", std::nullopt, setGain(7))), 70);
    auto listing = loop.run(verlauf->eintraege(10)).rueck;
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].was, "Verstärkung");
    EXPECT_EQ(listing[0].quelle, VerlaufQuelle::mensch);
    EXPECT_EQ(listing[0].zeit, clock->now());

    // An unknown area or an unreadable state only runs the change.
    EXPECT_EQ(loop.run(verlauf->mit<int>("fremd", std::nullopt, std::nullopt, setGain(8))), 80);
    settings->readable = false;
    EXPECT_EQ(loop.run(verlauf->mit<int>("einstellungen", std::nullopt, std::nullopt, setGain(9))), 90);
    settings->readable = true;
    clock->advance(10);

    // A failing change passes its failure on and records nothing.
    auto failing = []() -> asio::awaitable<int> {
        throw ControllerError::badRequest("Port ungültig");
        co_return 0;
    };
    EXPECT_THROW(loop.run(verlauf->mit<int>("einstellungen", std::nullopt, std::nullopt, failing)), ControllerError);
    EXPECT_EQ(loop.run(verlauf->eintraege(10)).rueck.size(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
