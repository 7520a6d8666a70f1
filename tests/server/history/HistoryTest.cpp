#include "server/history/History.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "HistoryLoop.hpp"
#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/ManualClock.hpp"
#include "server/history/HistoryJSON.hpp"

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
    m->state = HistoryJSON::data(current);
}

HistoryArea memoryArea(std::string name, HistoryKind art, MemoryAreaPtr m, HistoryArea::Describe describe = {})
{
    const bool merge = std::holds_alternative<HistoryPart>(art);
    return HistoryArea{name,
                       "Titel " + name,
                       std::move(art),
                       [m] { return readMemory(m); },
                       [m, merge](std::string s) { return writeMemory(m, merge, std::move(s)); },
                       std::move(describe)};
}

class HistoryActor : public ::testing::Test {
protected:
    void SetUp() override
    {
        history->connect({memoryArea("einstellungen", HistoryPart{}, settings),
                          memoryArea("glossar", HistoryList{std::nullopt, "term", true, {}, {}}, glossary),
                          memoryArea("hinweise", HistoryWhole{}, hints)});
    }

    std::optional<HistoryEntry> record(const std::string& area, const std::string& before, const std::string& after,
                                       double at, HistorySource source = HistorySource::human)
    {
        return loop.run(history->recordChange(area, before, after, std::nullopt, source, at));
    }
    // A settings change of "gain" from a to b.
    std::optional<HistoryEntry> gain(int a, int b, double at, HistorySource source = HistorySource::human)
    {
        return record("einstellungen", JSON{{"gain", a}}.dump(), JSON{{"gain", b}}.dump(), at, source);
    }
    std::vector<std::int64_t> undoIDs()
    {
        std::vector<std::int64_t> ids;
        for (const auto& e : loop.run(history->entries(1000)).undoable) ids.push_back(e.id);
        return ids;
    }
    void poll()
    {
        loop.io.restart();
        loop.io.poll();
    }

    HistoryLoop loop;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000.0);
    HistoryPtr history = std::make_shared<History>(loop.io.get_executor(), History::standardLimit, clock);
    MemoryAreaPtr settings = std::make_shared<MemoryArea>(R"({"gain":1,"other":true})");
    MemoryAreaPtr glossary = std::make_shared<MemoryArea>(R"([{"term":"Amen"}])");
    MemoryAreaPtr hints = std::make_shared<MemoryArea>(R"({"hints":""})");
};

TEST(HistoryRecords, SourcesAndContext)
{
    EXPECT_EQ(enumFromString<HistorySource>("claude"), HistorySource::claude);
    EXPECT_EQ(enumFromString<HistorySource>("Mensch"), std::nullopt);
    EXPECT_EQ(enumFromString<HistorySource>(""), std::nullopt);
    EXPECT_EQ(title(HistorySource::mcp), "MCP");
    EXPECT_EQ(title(HistorySource::app), "App");

    LiveRequestContext context;
    EXPECT_EQ(HistoryContext::source(context), HistorySource::human);
    HistoryContext::bind(context, HistorySource::api);
    EXPECT_EQ(HistoryContext::source(context), HistorySource::api);
}

TEST(HistoryRecords, EntryJSONAndErrors)
{
    HistoryEntry e{7, 1'700'000'000.25, 1'700'000'001.0, "glossar", "Glossar", HistorySource::api, "{kaputt", "5", "x"};
    const JSON plain = e.json(std::nullopt, false);
    EXPECT_EQ(plain, JSON::parse(R"({"id":7,"zeit":"2023-11-14T22:13:20.250Z","bereich":"glossar","was":"Glossar",
                                   "quelle":"api"})"));
    const JSON full = e.json("Glossar", true);
    EXPECT_EQ(full["bereichTitel"], "Glossar");
    EXPECT_TRUE(full["alt"].is_null());
    EXPECT_EQ(full["neu"], 5);

    HistoryEntry later = e;
    later.refreshed += 1;
    EXPECT_NE(e, later);
    EXPECT_EQ(std::string(HistoryError::areaMissing("glossar").what()), "Bereich glossar ist gerade nicht verfügbar");
    EXPECT_EQ(historyTime(0.9996), "1970-01-01T00:00:01.000Z");

    HistoryArea undescribed{"x", "Titel", HistoryWhole{}, {}, {}, {}};
    EXPECT_EQ(undescribed.describe(HistoryChange{{"a"}, {}, JSON(1), JSON(2)}), "Titel");
}

TEST_F(HistoryActor, LimitKeepsTheNewestEntries)
{
    for (int limit : {0, -3, 1}) {
        History small(loop.io.get_executor(), limit);
        EXPECT_EQ(small.maxEntries(), 1);
    }
    auto one = std::make_shared<History>(loop.io.get_executor(), 1);
    one->connect({memoryArea("einstellungen", HistoryPart{}, settings)});
    loop.run(one->recordChange("einstellungen", R"({"a":1})", R"({"a":2})", std::nullopt, HistorySource::human, 0));
    loop.run(one->recordChange("einstellungen", R"({"b":1})", R"({"b":2})", std::nullopt, HistorySource::human, 0));
    const auto left = loop.run(one->entries(10)).undoable;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 2);

    for (int i = 0; i < 201; ++i) ASSERT_TRUE(gain(i, i + 1, 10.0 * i));
    const auto ids = undoIDs();
    ASSERT_EQ(ids.size(), 200u);
    EXPECT_EQ(ids.front(), 201);
    EXPECT_EQ(ids.back(), 2);
}

TEST_F(HistoryActor, ChangesOfOneThingMergeWithinTheWindow)
{
    ASSERT_TRUE(gain(1, 2, 100.0));
    const auto merged = gain(2, 3, 101.5);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->id, 1);
    EXPECT_EQ(merged->alt, R"({"gain":1})");
    EXPECT_EQ(merged->after, R"({"gain":3})");
    EXPECT_EQ(merged->time, 100.0);
    EXPECT_EQ(merged->refreshed, 101.5);
    // The window runs from the last merge, and exactly 2 s is outside it.
    ASSERT_TRUE(gain(3, 4, 103.0));
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});
    ASSERT_TRUE(gain(4, 5, 105.0));
    EXPECT_EQ(undoIDs(), (std::vector<std::int64_t>{2, 1}));
}

TEST_F(HistoryActor, WhatMergesAndWhatDoesNot)
{
    // Changed back within the window: the entry is gone.
    ASSERT_TRUE(gain(1, 2, 0));
    ASSERT_TRUE(gain(5, 6, 10));
    EXPECT_EQ(gain(6, 5, 11), std::nullopt);
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});

    // Another source, another path, another area: new entries.
    ASSERT_TRUE(gain(1, 2, 20, HistorySource::human));
    EXPECT_EQ(gain(2, 3, 20.5, HistorySource::api)->id, 4);
    EXPECT_EQ(record("einstellungen", R"({"x":1})", R"({"x":2})", 21, HistorySource::api)->id, 5);
    EXPECT_EQ(record("hinweise", R"({"hints":"a"})", R"({"hints":"b"})", 22)->id, 6);
    EXPECT_EQ(record("hinweise", R"({"hints":"b"})", R"({"hints":"c"})", 22.5)->id, 7);

    // A clock that went back still merges.
    ASSERT_TRUE(gain(1, 2, 50));
    EXPECT_EQ(gain(2, 3, 49)->id, 8);

    // After an undo nothing merges, and a new change empties the redo list.
    ASSERT_TRUE(loop.run(history->undo()));
    EXPECT_EQ(gain(1, 2, 49.5)->id, 9);
    const auto listing = loop.run(history->entries(10));
    EXPECT_TRUE(listing.redoable.empty());

    // Unknown area, no JSON, nothing changed: nothing recorded.
    EXPECT_EQ(record("fremd", "{}", R"({"a":1})", 60), std::nullopt);
    EXPECT_EQ(record("einstellungen", "{", R"({"a":1})", 60), std::nullopt);
    EXPECT_EQ(record("einstellungen", R"({"a":1})", R"({"a":1})", 60), std::nullopt);
}

TEST_F(HistoryActor, UndoAndRedoWriteTheStoredStatesBack)
{
    auto change = [&](std::string after) {
        return [this, after]() -> asio::awaitable<void> {
            settings->state = after;
            co_return;
        };
    };
    loop.run(history->recorded<void>("einstellungen", std::nullopt, HistorySource::api,
                                     change(R"({"gain":5,"other":true,"added":1})")));
    settings->state = R"({"gain":5,"other":false,"added":1})"; // changed elsewhere since

    const auto undone = loop.run(history->undo());
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->source, HistorySource::api);
    // Only the recorded paths go back; "added" is written as null, "other" keeps its value.
    EXPECT_EQ(JSON::parse(settings->state), JSON::parse(R"({"gain":1,"other":false,"added":null})"));
    EXPECT_EQ(loop.run(history->state()).repeat, undone->was);

    const auto redone = loop.run(history->repeat());
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->id, undone->id);
    EXPECT_EQ(JSON::parse(settings->state), JSON::parse(R"({"gain":5,"other":false,"added":1})"));
    EXPECT_EQ(loop.run(history->repeat()), std::nullopt);

    // A list area: undo removes the added term and leaves a term added since.
    glossary->state = R"([{"term":"Amen"},{"term":"Gnade"}])";
    ASSERT_TRUE(record("glossar", R"([{"term":"Amen"}])", glossary->state, 100));
    glossary->state = R"([{"term":"Amen"},{"term":"Gnade"},{"term":"Segen"}])";
    ASSERT_TRUE(loop.run(history->undo()));
    EXPECT_EQ(glossary->state, R"([{"term":"Amen"},{"term":"Segen"}])");
}

TEST_F(HistoryActor, NothingToUndoChangesNothing)
{
    const auto before = loop.run(history->state());
    EXPECT_EQ(loop.run(history->undo()), std::nullopt);
    EXPECT_EQ(loop.run(history->repeat()), std::nullopt);
    EXPECT_EQ(loop.run(history->state()), before);
    EXPECT_EQ(before, (HistoryState{std::nullopt, std::nullopt, 0, 0}));
}

TEST_F(HistoryActor, ASecondStepWhileOneWritesIsRefused)
{
    ASSERT_TRUE(gain(1, 2, 0));
    settings->gate = std::make_shared<asio::steady_timer>(loop.io, asio::steady_timer::time_point::max());
    std::optional<std::optional<HistoryEntry>> first;
    asio::co_spawn(loop.io, history->undo(), [&](std::exception_ptr e, std::optional<HistoryEntry> r) {
        ASSERT_FALSE(e);
        first = r;
    });
    poll();
    ASSERT_FALSE(first);

    std::exception_ptr second;
    asio::co_spawn(loop.io, history->undo(), [&](std::exception_ptr e, std::optional<HistoryEntry>) { second = e; });
    // Recording goes on meanwhile.
    std::optional<HistoryEntry> recorded;
    asio::co_spawn(
        loop.io,
        history->recordChange("hinweise", R"({"hints":""})", R"({"hints":"x"})", std::nullopt, HistorySource::human, 5),
        [&](std::exception_ptr, std::optional<HistoryEntry> r) { recorded = r; });
    poll();
    ASSERT_TRUE(second);
    try {
        std::rethrow_exception(second);
    } catch (const HistoryError& e) {
        EXPECT_EQ(std::string(e.what()), "Gerade läuft schon ein Rückgängig-Schritt");
    }
    ASSERT_TRUE(recorded);

    settings->gate->cancel();
    loop.io.restart();
    loop.io.run();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->id, 1);
    // The step found its entry by number below the newer one.
    const auto listing = loop.run(history->entries(10));
    ASSERT_EQ(listing.undoable.size(), 1u);
    EXPECT_EQ(listing.undoable[0].id, recorded->id);
    ASSERT_EQ(listing.redoable.size(), 1u);
    EXPECT_EQ(listing.redoable[0].id, 1);
}

TEST_F(HistoryActor, FailedStepsLeaveBothListsAsTheyWere)
{
    const auto entry = gain(1, 2, 0);
    ASSERT_TRUE(entry);
    auto failure = [&](auto op) -> std::string {
        try {
            loop.run(op());
        } catch (const HistoryError& e) {
            return e.what();
        }
        return "kein Fehler";
    };
    auto undo = [&] { return history->undo(); };
    auto redo = [&] { return history->repeat(); };

    history->disconnect("einstellungen");
    EXPECT_EQ(failure(undo), "Bereich einstellungen ist gerade nicht verfügbar");
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});

    history->connect({memoryArea("einstellungen", HistoryPart{}, settings)});
    settings->writeFailure = "Platte voll";
    EXPECT_EQ(failure(undo), entry->was + " ließ sich nicht rückgängig machen: Platte voll");
    EXPECT_EQ(undoIDs(), std::vector<std::int64_t>{1});

    settings->writeFailure.reset();
    ASSERT_TRUE(loop.run(undo()));
    settings->writeFailure = "Platte voll";
    EXPECT_EQ(failure(redo), entry->was + " ließ sich nicht wiederholen: Platte voll");
    EXPECT_EQ(loop.run(history->entries(10)).redoable.size(), 1u);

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

TEST_F(HistoryActor, ListingsAreNewestFirst)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(gain(i, i + 1, 10.0 * i));
    for (int limit : {0, -1}) {
        const auto empty = loop.run(history->entries(limit));
        EXPECT_TRUE(empty.undoable.empty() && empty.redoable.empty());
    }
    const auto three = loop.run(history->entries(3));
    ASSERT_EQ(three.undoable.size(), 3u);
    EXPECT_EQ(three.undoable[0].id, 5);
    EXPECT_EQ(three.undoable[2].id, 3);

    loop.run(history->clear());
    EXPECT_EQ(loop.run(history->state()).steps, 0);
    EXPECT_EQ(gain(1, 2, 100)->id, 6);
}

TEST_F(HistoryActor, ObserversSeeTheNewestSummary)
{
    auto stream = loop.run(history->watch());
    auto next = [&] { return loop.run(stream.next()); };
    EXPECT_EQ(next(), (HistoryState{std::nullopt, std::nullopt, 0, 0}));
    ASSERT_TRUE(gain(1, 2, 0));
    ASSERT_TRUE(record("hinweise", R"({"hints":""})", R"({"hints":"x"})", 1));
    const auto seen = next();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->version, 2);
    EXPECT_EQ(seen->steps, 2);
    EXPECT_EQ(seen->revoke, "Titel hinweise");

    // A stream that was dropped is let go at the next notification.
    {
        auto dropped = loop.run(history->watch());
    }
    ASSERT_TRUE(gain(5, 6, 100));
    EXPECT_EQ(next()->version, 3);
}

TEST_F(HistoryActor, TheWrapperRecordsAroundTheChange)
{
    auto setGain = [&](int value) {
        return [this, value]() -> asio::awaitable<int> {
            settings->state = JSON{{"gain", value}, {"other", true}}.dump();
            co_return value * 10;
        };
    };
    EXPECT_EQ(loop.run(history->recorded<int>("einstellungen", "Verstärkung", std::nullopt, setGain(7))), 70);
    auto listing = loop.run(history->entries(10)).undoable;
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].was, "Verstärkung");
    EXPECT_EQ(listing[0].source, HistorySource::human);
    EXPECT_EQ(listing[0].time, clock->now());

    // An unknown area or an unreadable state only runs the change.
    EXPECT_EQ(loop.run(history->recorded<int>("fremd", std::nullopt, std::nullopt, setGain(8))), 80);
    settings->readable = false;
    EXPECT_EQ(loop.run(history->recorded<int>("einstellungen", std::nullopt, std::nullopt, setGain(9))), 90);
    settings->readable = true;
    clock->advance(10);

    // A failing change passes its failure on and records nothing.
    auto failing = []() -> asio::awaitable<int> {
        throw ControllerError::badRequest("Port ungültig");
        co_return 0;
    };
    EXPECT_THROW(loop.run(history->recorded<int>("einstellungen", std::nullopt, std::nullopt, failing)),
                 ControllerError);
    EXPECT_EQ(loop.run(history->entries(10)).undoable.size(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
