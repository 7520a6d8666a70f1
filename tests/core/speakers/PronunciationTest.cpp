/*
 * Checks how pronunciation lists are cleaned, merged and applied to text, and how the account's
 * lists are stored. Raw JSON is filtered entry by entry, so one bad entry doesn't cost the rest.
 */
#include "core/speakers/Pronunciation.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Pronunciation, SanitizeKeepsCleanEntriesOnly)
{
    const JSON raw{{"Walther", "Walter"}, {std::string(41, 'a'), "x"}, {"Lang", std::string(61, 'b')},
                   {"-Bindestrich", "x"}, {"Schräg", "a/b"},           {"Zahl", 5},
                   {"walther", "Walta"},  {"Paulus", "  Pau   lus "}};
    // Of two keys that differ only in case, "Walther" stays and "walther" goes. Outer spaces are
    // trimmed and inner ones collapsed to one.
    EXPECT_EQ(Pronunciation::sanitize(raw), (Pronunciation::List{{"Walther", "Walter"}, {"Paulus", "Pau lus"}}));
    JSON many = JSON::object();
    for (int i = 0; i < 250; ++i) many["w" + std::to_string(1000 + i)] = "x";
    const auto kept = Pronunciation::sanitize(many);
    ASSERT_EQ(kept.size(), 200u);
    // The limit keeps the first 200 keys in order, w1000 to w1199.
    EXPECT_EQ(kept.rbegin()->first, "w1199");
}

TEST(Pronunciation, ByLanguageKeepsCodesOnly)
{
    const JSON raw{{"German", {{"a", "b"}}}, {"pt-BR", {{"Deus", "Deus"}}}, {"de", {{"Jakob", "Jaakob"}}}, {"fr", 3}};
    const auto lists = Pronunciation::sanitizeByLanguage(raw);
    EXPECT_EQ(lists.size(), 2u);
    EXPECT_TRUE(lists.contains("pt-BR"));
    EXPECT_TRUE(lists.contains("de"));
}

TEST(Pronunciation, MergeAndApply)
{
    // The second list wins, and its spelling of the key replaces the first one's.
    EXPECT_EQ(Pronunciation::merged({{"Jakob", "A"}}, {{"JAKOB", "B"}}), (Pronunciation::List{{"JAKOB", "B"}}));
    const Pronunciation::List list{{"Walther", "Walter"}, {"Jo", "Joh"}};
    EXPECT_EQ(Pronunciation::apply("Walthers Predigt", list), "Walters Predigt");
    // A word may carry a trailing "s", but no longer ending: "Walthers" is replaced, "Walthersen"
    // is another word.
    EXPECT_EQ(Pronunciation::apply("Walthersen kam", list), "Walthersen kam");
    EXPECT_EQ(Pronunciation::apply("WALTHER und jo.", list), "Walter und Joh.");
    // The replacement is inserted literally, so $1 is not read as a group reference.
    EXPECT_EQ(Pronunciation::apply("a.b (c)", {{"a.b", "x$1\\"}}), "x$1\\ (c)");
}

TEST(AccountPronunciation, CleansAndStores)
{
    const auto cleaned = AccountPronunciation::sanitized(
        {{"Deutsch", {{"a", "b"}}}, {"de", {{"Gott", "gott"}, {" Jesus ", " Je  sus "}}}});
    // "Gott" to "gott" is dropped, as it changes nothing but case.
    EXPECT_EQ(cleaned, (std::map<std::string, Pronunciation::List>{{"de", {{"Jesus", "Je sus"}}}}));
    AccountPronunciation::assign({{"de", {{"Jakob", "Jaakob"}}}});
    EXPECT_EQ(AccountPronunciation::all().at("de").at("Jakob"), "Jaakob");
    // The lists are shared static state, so they are emptied again for the tests that follow.
    AccountPronunciation::assign({});
    EXPECT_TRUE(AccountPronunciation::all().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
