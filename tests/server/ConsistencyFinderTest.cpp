// The consistency finder and the training suggester: a term rendered two ways over three
// services, the thresholds that keep a finding out, the glossary's settlement, the word forms,
// and the suggester's keys and ignore list.
#include "server/ConsistencyFinder.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TrainingFixtures.hpp"
#include "core/util/JSON.hpp"
#include "server/TrainingSuggester.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Joins the sentences of the services in fixture order, since the finder counts over one flat
// list. The suggester test further down passes the same services as separate sessions instead.
std::vector<Sentence> allSentences()
{
    std::vector<Sentence> out;
    for (const auto& service : test::graceServices())
        out.insert(out.end(), service.sentences.begin(), service.sentences.end());
    return out;
}

// Treats each word as unknown and reports no names, so the result rests on the transcripts and the
// counts, not on word lists. With minCount 3 the grace services still yield at least one term,
// which the ignore-list test needs.
GlossarySuggester quietSuggester()
{
    GlossarySuggester s;
    s.knowledge = [](const std::string&) { return GlossarySuggester::Knowledge::unknown; };
    s.names = [](const std::string&) { return std::vector<std::string>{}; };
    s.minCount = 3;
    s.limit = 25;
    return s;
}

TEST(ConsistencyFinder, GraceRenderedGraceFiveTimesAndMercyFourTimesIsFound)
{
    const auto findings = ConsistencyFinder{}.findings(allSentences(), {});
    ASSERT_EQ(findings.size(), 1u);
    const auto& f = findings[0];
    EXPECT_EQ(f.term, "Gnade");
    // The stem is also the last part of the suggestion key "uneinheitlich:en:gnad" checked below,
    // so a change in stemming changes the keys as well.
    EXPECT_EQ(f.stem, "gnad");
    EXPECT_EQ(f.language, "en");
    EXPECT_EQ(f.count, 9);
    // No glossary was passed, so there is no entry to name.
    EXPECT_FALSE(f.entry);
    // Renderings come with the more frequent first, 5 before 4, and the two counts add up to the 9
    // above. The suggester offers the first one as its suggestion.
    ASSERT_EQ(f.renderings.size(), 2u);
    EXPECT_EQ(f.renderings[0].text, "grace");
    EXPECT_EQ(f.renderings[0].count, 5);
    EXPECT_EQ(f.renderings[0].example, "Wir leben allein aus Gnade und Vertrauen.");
    EXPECT_EQ(f.renderings[0].exampleTranslation, "We live by grace and trust alone.");
    EXPECT_EQ(f.renderings[1].text, "mercy");
    EXPECT_EQ(f.renderings[1].count, 4);
    EXPECT_EQ(f.renderings[1].example, "Gottes Gnade vergibt uns jeden Tag.");
    EXPECT_EQ(f.renderings[1].exampleTranslation, "God's mercy forgives us every day.");
}

TEST(ConsistencyFinder, APairNeedsTwiceTheMinimumOfRows)
{
    std::vector<Sentence> rows;
    // Odd i gives "grace" three times (1, 3, 5) and even i gives "mercy" four times (0, 2, 4, 6).
    // The word is clearly rendered two ways, yet seven rows are too few for a finding.
    for (int i = 0; i < 7; ++i) {
        Sentence s(i, SourceLanguage::de(), "Wir danken für Gnade Nummer " + std::to_string(i));
        s.translations["en"] = (i % 2 ? "grace " : "mercy ") + std::to_string(i);
        rows.push_back(s);
    }
    ConsistencyFinder finder;
    EXPECT_TRUE(finder.findings(rows, {}).empty());
    // Missing or blank translations are no rows.
    Sentence blank(8, SourceLanguage::de(), "Die Gnade bleibt.");
    // Spaces and a newline count as blank, so this eighth sentence does not lift the seven rows
    // over the threshold.
    blank.translations["en"] = "  \n";
    rows.push_back(blank);
    EXPECT_TRUE(finder.findings(rows, {}).empty());
    EXPECT_TRUE(finder.findings({}, {}).empty());
}

TEST(ConsistencyFinder, AGlossaryTranslationSettlesTheTermAndAnOpenEntryIsNamed)
{
    GlossaryEntry settled;
    settled.term = "Gnade";
    settled.translations["en"] = "grace";
    EXPECT_TRUE(ConsistencyFinder{}.findings(allSentences(), {settled}).empty());
    // Neither entry has an English translation: one has just a group, the other just a rule.
    // Either is enough to settle the term.
    for (const auto& [group, rule] : {std::pair<std::string, std::string>{"Namen", ""}, {"", "bleibt englisch"}}) {
        GlossaryEntry other;
        other.term = "Gnade";
        other.group = group;
        other.rule = rule;
        EXPECT_TRUE(ConsistencyFinder{}.findings(allSentences(), {other}).empty()) << group << rule;
    }
    GlossaryEntry open;
    open.term = "Gnade";
    // A translation settles its own language alone. With French filled in, the English renderings
    // are still open, and the finding names the entry that lacks them.
    open.translations["fr"] = "grâce";
    const auto findings = ConsistencyFinder{}.findings(allSentences(), {open});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].entry, "Gnade");
}

TEST(ConsistencyFinder, WordFormsAndVariants)
{
    struct Case {
        std::string word, language, stem;
    };
    // Source words arrive in lower case and lose one ending: "segens" gives "segen" and keeps its
    // "en", while "kirchen" gives "kirch". A hyphen becomes a space. A stem need not be a real
    // word, as "glas" from "glass" shows.
    for (const auto& c : std::vector<Case>{{"gottes", "de", "gott"},
                                           {"kirchen", "de", "kirch"},
                                           {"segens", "de", "segen"},
                                           {"heil", "de", "heil"},
                                           {"churches", "en", "church"},
                                           {"glass", "en", "glas"},
                                           {"heilig-geist", "de", "heilig geist"}})
        EXPECT_EQ(ConsistencyFinder::sourceStem(c.word, c.language), c.stem) << c.word;
    // Target forms are gentler than source stems: the plural s goes, but the double s of "glass"
    // stays.
    EXPECT_EQ(ConsistencyFinder::targetForm("Graces", "en"), "grace");
    EXPECT_EQ(ConsistencyFinder::targetForm("glass", "en"), "glass");
    // A Persian plural with and without the zero-width non-joiner has one form.
    EXPECT_EQ(ConsistencyFinder::targetForm("کتاب\u200Cها", "fa"), ConsistencyFinder::targetForm("کتابها", "fa"));
    // Quotes and hyphens are cut from the edges of a word, while the apostrophe inside "l’amour"
    // is kept.
    EXPECT_EQ(ConsistencyFinder::words("'Gnade' -und- l’amour"), (std::vector<std::string>{"Gnade", "und", "l’amour"}));
    EXPECT_TRUE(ConsistencyFinder::similar("heilands", "heiland"));
    EXPECT_FALSE(ConsistencyFinder::similar("erlöser", "heiland"));
}

TEST(TrainingSuggester, KeysHideIgnoredSuggestionsAndCountThem)
{
    std::vector<GlossarySuggester::Transcript> sessions;
    // Keeps the service id with its sentences, as the suggester works on sessions.
    for (const auto& service : test::graceServices()) sessions.emplace_back(service.id, service.sentences);
    const JSON open = TrainingSuggester::suggestions(sessions, {}, {}, quietSuggester(), ConsistencyFinder{});
    EXPECT_EQ(open["ignoredHidden"], 0);
    EXPECT_EQ(open["hint"], TrainingSuggester::hintText);
    ASSERT_EQ(open["inconsistent"].size(), 1u);
    const JSON& item = open["inconsistent"][0];
    EXPECT_EQ(item["key"], "uneinheitlich:en:gnad");
    EXPECT_EQ(item["kind"], "uneinheitlich");
    EXPECT_EQ(item["term"], "Gnade");
    EXPECT_EQ(item["suggestion"], "grace");
    EXPECT_EQ(item["renderings"][1]["text"], "mercy");
    EXPECT_EQ(item["renderings"][1]["translation"], "God's mercy forgives us every day.");
    // Without a matching glossary entry the field is left out of the JSON, not written as null.
    EXPECT_FALSE(item.contains("entry"));
    for (const auto& term : open["terms"]) EXPECT_TRUE(term["key"].get<std::string>().starts_with("begriff:"));
    // Stops the test here if the list is empty, because the next step reads element 0 of a const
    // array, which is undefined when there is none.
    ASSERT_FALSE(open["terms"].empty());

    const std::string someTerm = open["terms"][0]["key"];
    // Two of the three keys match a suggestion, so ignoredHidden is 2. "name:x" matches nothing
    // and is not counted.
    const JSON hidden = TrainingSuggester::suggestions(sessions, {}, {"uneinheitlich:en:gnad", someTerm, "name:x"},
                                                       quietSuggester(), ConsistencyFinder{});
    EXPECT_TRUE(hidden["inconsistent"].empty());
    EXPECT_EQ(hidden["ignoredHidden"], 2);
    EXPECT_EQ(hidden["terms"].size(), open["terms"].size() - 1);
    // Ignoring the term for another language hides nothing.
    EXPECT_EQ(TrainingSuggester::suggestions(sessions, {}, {"uneinheitlich:fr:gnad"}, quietSuggester(),
                                             ConsistencyFinder{})["inconsistent"]
                  .size(),
              1u);

    // The word is put into lower case, so an ignored name stays hidden however it is capitalised.
    EXPECT_EQ(TrainingSuggester::key("name", JSON{{"word", "Emmaus"}}), "name:emmaus");
    // A misheard word is keyed together with its glossary term, so the same word against another
    // term gets a different key.
    EXPECT_EQ(TrainingSuggester::key("hoerfehler", JSON{{"word", "Abendmal"}, {"term", "Abendmahl"}}),
              "hoerfehler:abendmal:abendmahl");
    // A word that is not a string gives an empty part instead of an exception.
    EXPECT_EQ(TrainingSuggester::key("begriff", JSON{{"word", 3}}), "begriff:");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
