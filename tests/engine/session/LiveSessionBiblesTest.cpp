/*
 * Imports Bibles through a session backed by a store in the test's own data folder, and checks the
 * returned list, the log line and the refusals. An import answers with the list as it stands
 * afterwards, in the same form biblesJSON gives. A refused one throws ControllerError and leaves
 * both list and log as they were.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/bible/BibleFiles.hpp"
#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct BibleSession : test::IdleService {
    // Lies below the base's data folder, which exists by the time this member is set. The
    // constructor body can then hand the path to the store.
    std::filesystem::path folder = dir / "bibles";

    BibleSession()
    {
        setUp("", 0, [this](LiveSessionConfig& c) { c.bibleStore = std::make_shared<BibleStore>(folder); });
    }
    std::string list()
    {
        std::string out;
        await([&]() -> boost::asio::awaitable<void> { out = co_await session->biblesJSON(); });
        return out;
    }
    // A refusal travels out of the coroutine through await, so callers can catch it like an
    // ordinary exception.
    std::string import(const std::string& code, const std::string& data)
    {
        std::string out;
        await([&]() -> boost::asio::awaitable<void> { out = co_await session->importBible(code, data); });
        return out;
    }
};

TEST(LiveSessionBibles, AnEmptyStoreListsNothing)
{
    BibleSession s;
    EXPECT_EQ(s.list(), "[]");
}

TEST(LiveSessionBibles, ImportAnswersTheWholeListAndLogsNameAndVerses)
{
    BibleSession s;
    auto named = test::bibleWithVerses(7000, "uk");
    named["_meta"]["translation"] = "UKR";
    // The code is given in capitals and logged in lower case, so it is normalised on the way in.
    const auto answer = s.import("UK", json::dump(named));
    EXPECT_TRUE(s.logged("Bibel uk importiert: UKR, 7000 Verse"));
    auto unnamed = test::bibleWithVerses(7000, "ro");
    // Without a translation name the import still succeeds, and the log says "ohne Namen" in its
    // place.
    unnamed["_meta"].erase("translation");
    const auto second = s.import("ro", json::dump(unnamed));
    EXPECT_TRUE(s.logged("Bibel ro importiert: ohne Namen, 7000 Verse"));
    const auto list = JSON::parse(second);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(second, s.list());
    // "ro" comes first although it was imported second: the list is not in import order.
    EXPECT_EQ(list[0]["language"], "ro");
    EXPECT_EQ(list[0]["verses"], 7000);
    EXPECT_EQ(list[0]["bundled"], false);
    EXPECT_EQ(JSON::parse(answer).size(), 1u);
}

TEST(LiveSessionBibles, RefusedImportsAreBadRequestsWithTheStoreTextAndChangeNothing)
{
    BibleSession s;
    const auto good = json::dump(test::bibleWithVerses(7000, "uk"));
    struct Case {
        std::string code;
        std::string data;
    };
    // The first case has good data under an unusable code, the other two a good code with data
    // that is no full Bible. Either fault alone must be enough to refuse.
    for (const auto& c : std::vector<Case>{{"u", good}, {"uk", "{}"}, {"uk", "keine Bibel"}}) {
        const auto before = s.logMessages().size();
        try {
            s.import(c.code, c.data);
            ADD_FAILURE() << c.code;
        } catch (const ControllerError& e) {
            EXPECT_EQ(e.kind(), ControllerError::Kind::badRequest);
            EXPECT_FALSE(e.text().empty());
        }
        // The success line must not appear for a refused import, so the log has to keep its
        // length.
        EXPECT_EQ(s.logMessages().size(), before);
    }
    EXPECT_EQ(s.list(), "[]");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
