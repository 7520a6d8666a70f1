#include "core/text/GlossaryIndex.hpp"

#include <gtest/gtest.h>

#include "core/text/PromptSize.hpp"
#include "support/GlossaryTerms.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

GlossaryEntry coreEntry(std::string term, std::optional<bool> core)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.core = core;
    return e;
}

GlossaryEntry searched(std::string term) { return coreEntry(std::move(term), false); }

TEST(GlossaryIndexTest, CoreEntriesAreKeptApartAndNeverSearched)
{
    GlossaryEntry absent = coreEntry("Gnade", std::nullopt);
    GlossaryEntry set = coreEntry("Segen", true);
    GlossaryIndex index({absent, searched("Predigt"), set});
    EXPECT_FALSE(index.isEmpty());
    EXPECT_EQ(test::termsOf(index.core()), (std::vector<std::string>{"Gnade", "Segen"}));
    EXPECT_EQ(test::termsOf(index.matches("Gnade und Segen in der Predigt")), std::vector<std::string>{"Predigt"});

    GlossaryIndex coreOnly({absent});
    EXPECT_FALSE(coreOnly.isEmpty());
    EXPECT_TRUE(coreOnly.matches("Gnade").empty());
    EXPECT_TRUE(GlossaryIndex().isEmpty());
    EXPECT_TRUE(GlossaryIndex().matches("Gnade").empty());
}

TEST(GlossaryIndexTest, WordForms)
{
    struct Case {
        const char* term;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"Gemeinde", "die Gemeinden beten", true},
        {"Gemeinde", "die Gemeindeleitung", false},
        {"Predigt", "zwei Predigten", true},
        {"Jesus", "im Namen Jesu", true},
        {"Jesus", "Jesusbild", false},
        {"Lehrer", "die Lehrerinnen", true},
        {"Tag", "Tage", false},
        {"Tag", "TAG!", true},
        {"Apostel", "Apostels", true},
        {"Abendmahl", "Abendmahls", true},
        {"Glaube", "im Glauben", true},
        {"Glaube", "Glaub", true},
        {"Kirche", "Kir", false},
        {"Gemeinde", "Gemeind", true},
        {"Glauben", "Glaub", true},
        {"Glauben", "Glau", false},
        {"Gottesdienst", "Gottesdienste", true},
        {"Gottesdienst", "Gottesdiener", false},
        {"Neues Testament", "im neuen Testaments", true},
        {"Neues Testament", "neues und Testament", false},
        {"Neues Testament", "Testament neues", false},
        {"Neues Testament", "das Neue", false},
        {"Heiliger Geist", "den heiligen Geist", false},
        {"Gr\u00fc\u00dfe", "viele Gru\u0308\u00dfe", true},
    };
    for (const auto& c : cases) {
        GlossaryIndex index({searched(c.term)});
        EXPECT_EQ(index.matches(c.text).size(), c.found ? 1u : 0u) << c.term << " in " << c.text;
    }
}

TEST(GlossaryIndexTest, EachEntryIsFoundOnceInTheOrderFound)
{
    GlossaryIndex index({searched("Taufe / Tauf-Feier"), searched("Segen"), searched("Gnade")});
    EXPECT_EQ(test::termsOf(index.matches("Gnade bei der Taufe, Tauf-Feier und Taufe, dann Segen")),
              (std::vector<std::string>{"Gnade", "Taufe / Tauf-Feier", "Segen"}));
}

TEST(GlossaryIndexTest, StopsAtMaxHits)
{
    std::vector<GlossaryEntry> entries;
    std::string text;
    for (int i = 0; i < 20; ++i) {
        std::string term = "begriff";
        term += std::to_string(i);
        entries.push_back(searched(term));
        text = term + " " + text;
    }
    GlossaryIndex index(entries);
    EXPECT_EQ(index.maxHits(), 12);
    auto hits = index.matches(text);
    ASSERT_EQ(hits.size(), 12u);
    EXPECT_EQ(hits.front().term, "begriff19");
    EXPECT_EQ(hits.back().term, "begriff8");
    index.setMaxHits(3);
    EXPECT_EQ(index.matches(text).size(), 3u);

    // At one position, keys come in their bucket order.
    GlossaryIndex same({searched("Amen"), searched("amen")});
    same.setMaxHits(1);
    EXPECT_EQ(test::termsOf(same.matches("AMEN")), std::vector<std::string>{"Amen"});
}

TEST(GlossaryIndexTest, SurfaceForms)
{
    struct Case {
        const char* term;
        std::vector<std::string> forms;
    };
    const Case cases[] = {
        {"Gnade", {"Gnade"}},
        {"Taufe / Tauffeier", {"Taufe", "Tauffeier"}},
        {"Jünger(in)", {"Jünger", "Jüngerin"}},
        {"Wort(e) Gottes", {"Wort Gottes", "Worte Gottes"}},
        {"Abendmahl (Eucharistie)", {"Abendmahl"}},
        {"Mahl (a) und (b) Brot", {"Mahl und Brot"}},
        {"(nur Anmerkung)", {"(nur Anmerkung)"}},
        {"Gnade (x) (y)", {"Gnade"}},
        {" / Amen", {"Amen"}},
        {"A/B", {"A/B"}},
        {"Geist (offen", {"Geist (offen"}},
        {"  Amen\t/ Halleluja ", {"Amen\t/ Halleluja"}},
    };
    for (const auto& c : cases) EXPECT_EQ(GlossaryIndex::surfaceForms(c.term), c.forms) << c.term;
}

TEST(GlossaryIndexTest, Tokens)
{
    EXPECT_EQ(GlossaryIndex::tokens("Jesus-Christus, 2. Kor. 5,17 SCHÖN!"),
              (std::vector<std::string>{"jesus", "christus", "2", "kor", "5", "17", "schön"}));
    EXPECT_EQ(GlossaryIndex::tokens("Gru\u0308\u00dfe"), std::vector<std::string>{"gr\u00fc\u00dfe"});
    EXPECT_TRUE(GlossaryIndex::tokens("… – !").empty());
}

TEST(GlossaryIndexTest, PromptSizeEstimate)
{
    EXPECT_EQ(PromptSize::estimatedTokens(""), 0);
    EXPECT_EQ(PromptSize::estimatedTokens("abcdefgh"), 2);
    EXPECT_EQ(PromptSize::estimatedTokens("abcdefghi"), 3);
    EXPECT_EQ(PromptSize::estimatedTokens("äöü"), 2);
    EXPECT_EQ(PromptSize::estimatedTokens("\U0001F600"), 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
