// The status page's choice of the day's languages over the app model: the table as rows with
// their offered flag, a click that sends the whole set, crossing clicks that keep the last
// one, and a change made elsewhere that the status brings in.

#include "app/status/DayLanguagesModel.hpp"

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct DayLanguagesTest : AppModelFixture {
    DayLanguagesTest()
    {
        for (auto l : Language::defaults()) {
            l.offered = l.code == "de" || l.code == "en";
            engine->dayTable.push_back(l);
        }
    }

    static std::vector<std::string> codes(const QVariantList& rows, bool offered)
    {
        std::vector<std::string> out;
        for (const auto& row : rows) {
            const auto map = row.toMap();
            if (map["offered"].toBool() == offered) out.push_back(map["code"].toString().toStdString());
        }
        return out;
    }

    SessionInfo statusOffering(const std::vector<std::string>& offered)
    {
        SessionInfo s = model->status();
        s.languages.clear();
        for (const auto& c : offered)
            s.languages.emplace_back(c, c, false, false, false, 0, 0, std::nullopt, std::nullopt, "nur Text");
        return s;
    }
};

TEST_F(DayLanguagesTest, EveryLanguageOfTheTableIsARowWithItsOfferedFlag)
{
    auto& m = make();
    DayLanguagesModel day(m);
    ASSERT_TRUE(until([&] { return day.rows().size() == 11; }));
    EXPECT_EQ(codes(day.rows(), true), (std::vector<std::string>{"en", "de"}));
    const auto first = day.rows().front().toMap();
    EXPECT_EQ(first["code"].toString(), "en");
    EXPECT_EQ(first["name"].toString(), "English");
    EXPECT_FALSE(first["source"].toBool());
    const auto german = day.rows().back().toMap();
    EXPECT_TRUE(german["source"].toBool()) << "the sermon's own language is marked";
    EXPECT_EQ(day.summary(), "2 von 11 Sprachen angeboten");
}

TEST_F(DayLanguagesTest, EnglishFrenchAndUkrainianChosenByClicksReachTheEngineAsOneSet)
{
    auto& m = make();
    DayLanguagesModel day(m);
    ASSERT_TRUE(until([&] { return day.rows().size() == 11; }));
    day.setOffered("fr", true);
    // The row changes at once, before the engine answers.
    EXPECT_EQ(codes(day.rows(), true), (std::vector<std::string>{"en", "fr", "de"}));
    day.setOffered("uk", true);
    day.setOffered("de", false);
    day.setOffered("xx", true);
    day.setOffered("en", true);
    ASSERT_TRUE(until([&] { return engine->count("offerLanguages en uk fr") == 1; }));
    settle();
    const auto calls = engine->calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.starts_with("offerLanguages"); }),
              3)
        << "an unknown code and an unchanged one send nothing";
    EXPECT_EQ(codes(day.rows(), true), (std::vector<std::string>{"en", "uk", "fr"}));
    EXPECT_EQ(day.summary(), "3 von 11 Sprachen angeboten");
}

TEST_F(DayLanguagesTest, AReadThatCrossesAClickDoesNotUndoIt)
{
    engine->held.insert("dayLanguages");
    auto& m = make();
    DayLanguagesModel day(m);
    engine->release("dayLanguages", 0);
    ASSERT_TRUE(until([&] { return day.rows().size() == 11; }));
    // A read under way (from the status) answers with the table before the click.
    day.reload();
    ASSERT_TRUE(until([&] { return engine->count("dayLanguages") == 2; }));
    day.setOffered("fr", true);
    engine->release("dayLanguages", 1);
    settle();
    EXPECT_EQ(codes(day.rows(), true), (std::vector<std::string>{"en", "fr", "de"}));
    engine->held.clear();
    engine->releaseAll();
    ASSERT_TRUE(until([&] { return engine->count("dayLanguages") >= 3; }));
    settle();
    EXPECT_EQ(codes(day.rows(), true), (std::vector<std::string>{"en", "fr", "de"}));
}

TEST_F(DayLanguagesTest, AChangeFromElsewhereComesWithTheStatus)
{
    auto& m = make();
    DayLanguagesModel day(m);
    ASSERT_TRUE(until([&] { return day.rows().size() == 11; }));
    {
        std::lock_guard lock(engine->mutex);
        for (auto& l : engine->dayTable) l.offered = l.code == "en" || l.code == "pl";
    }
    engine->pushStatus(statusOffering({"en", "pl"}));
    ASSERT_TRUE(until([&] { return codes(day.rows(), true) == std::vector<std::string>{"en", "pl"}; }));
    // The same set again reads nothing more.
    const auto reads = engine->count("dayLanguages");
    engine->pushStatus(statusOffering({"en", "pl"}));
    settle();
    EXPECT_EQ(engine->count("dayLanguages"), reads);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
