#include "core/translation/ClaudePrompts.hpp"

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

GlossaryEntry entry(std::string term, std::map<std::string, std::string> translations, std::string note = {},
                    std::string group = {}, std::string rule = {})
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.translations = std::move(translations);
    e.note = std::move(note);
    e.group = std::move(group);
    e.rule = std::move(rule);
    return e;
}

TranslationRequest request(std::vector<std::string> targets, ConciseLevel concise = ConciseLevel::off,
                           bool fillerFilter = false)
{
    TranslationRequest r(7, "Gott ist treu.", SourceLanguage::de(), std::move(targets));
    r.concise = concise;
    r.fillerFilter = fillerFilter;
    return r;
}

TEST(ClaudePromptsTest, LanguageListPutsEnglishFirst)
{
    EXPECT_EQ(ClaudePrompts::languageList({"fr", "en"}), R"("en": English, "fr": French)");
    EXPECT_EQ(ClaudePrompts::languageList({"fr", "en", "fa", "xx"}),
              R"("en": English, "fr": French, "fa": Persian (Farsi), "xx": xx)");
}

TEST(ClaudePromptsTest, SourceLanguageNames)
{
    EXPECT_EQ(ClaudePrompts::sourceLanguageName(SourceLanguage::de()), "German");
    EXPECT_EQ(ClaudePrompts::sourceLanguageName(SourceLanguage::en()), "English");
    EXPECT_EQ(ClaudePrompts::sourceLanguageName(*SourceLanguage::fromRawValue("pt")), "Portuguese");
}

struct LineCase {
    const char* name;
    GlossaryEntry entry;
    std::vector<std::string> targets;
    std::string expected;
};

class GlossaryLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(GlossaryLineTest, Renders)
{
    EXPECT_EQ(ClaudePrompts::glossaryLine(GetParam().entry, GetParam().targets), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlossaryLineTest,
    ::testing::Values(
        LineCase{"NameWithoutTranslations",
                 entry("Pastor Kim", {}, "", "Namen"),
                 {"en", "fr"},
                 "- Pastor Kim = keep unchanged"},
        LineCase{"KeptEnglishEqualToTerm",
                 entry("Worship", {{"de", "Worship"}}, "", "", "bleibt englisch"),
                 {"de"},
                 "- Worship = keep unchanged"},
        LineCase{"OnlyEnglishOutsideTargets",
                 entry("Gemeinde", {{"en", "congregation"}}),
                 {"fr", "fa"},
                 "- Gemeinde -> translate the meaning (en: congregation)"},
        LineCase{"PartThenOtherLanguagesWithEnglish",
                 entry("Abendmahl", {{"fr", "Sainte Cène"}, {"en", "Lord's Supper"}}, "Sakrament"),
                 {"fr", "fa"},
                 "- Abendmahl -> fr: Sainte Cène; other languages: translate the meaning (en: Lord's Supper) "
                 "(Sakrament)"},
        LineCase{"BlanksCountAsMissing",
                 entry("Taufe", {{"fr", "   "}, {"en", "baptism"}}),
                 {"fr", "en"},
                 "- Taufe -> en: baptism"},
        LineCase{"SpecialMissingKeepsOthers",
                 entry("Hillsong", {{"fr", "Hillsong Église"}}, "", "Namen"),
                 {"fr", "en"},
                 "- Hillsong -> fr: Hillsong Église; other languages: keep unchanged"},
        LineCase{"AllEqualToTermButMissingOne",
                 entry("Halleluja", {{"en", "Halleluja"}}),
                 {"en", "fr"},
                 "- Halleluja -> en: Halleluja"},
        LineCase{"TrimmedRendering", entry("Segen", {{"en", "  blessing\t"}}), {"en"}, "- Segen -> en: blessing"},
        LineCase{"CanonicallyEqualRenderingDoesNotDiffer",
                 entry("Grüße",
                       {{"en", "Gru\xCC\x88\xC3\x9F"
                               "e"}},
                       "", "Namen"),
                 {"en"},
                 "- Grüße = keep unchanged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClaudePromptsTest, ExamplesSectionSkipsExamplesWithoutTargets)
{
    std::vector<TranslationExample> examples{
        {"1", SourceLanguage::de(), "Gott ist gut.", {{"en", " God is good.\n"}, {"fr", "Dieu est bon."}}, 0},
        {"2", SourceLanguage::de(), "Nur Spanisch.", {{"es", "Solo español."}}, 0},
        {"3", SourceLanguage::de(), "Leer.", {{"en", " \n "}}, 0},
    };
    EXPECT_EQ(ClaudePrompts::examplesSection(examples, {"fr", "en"}),
              "Approved translations of similar wording from earlier services (follow their wording and terms where "
              "they fit; still translate only the segment you receive):\n- Gott ist gut.\n  fr: Dieu est bon.\n  en: "
              "God is good.");
    EXPECT_EQ(ClaudePrompts::examplesSection({examples[1], examples[2]}, {"fr", "en"}), std::nullopt);
}

TEST(ClaudePromptsTest, VolatileWithoutAnythingAndWithContinuationOnly)
{
    auto r = request({"en"});
    EXPECT_EQ(ClaudePrompts::volatileSystemPrompt(r), "No further context.");
    r.continuesPrevious = true;
    EXPECT_EQ(ClaudePrompts::volatileSystemPrompt(r).rfind("The segment you receive continues", 0), 0u);
    r.hints = "Gast: Pastor Kim";
    r.continuesPrevious = false;
    EXPECT_EQ(ClaudePrompts::volatileSystemPrompt(r), "Notes for today's service:\nGast: Pastor Kim\n\n");
}

TEST(ClaudePromptsTest, StableWithoutGlossaryEndsWithTheAnswerSentence)
{
    const std::string prompt = ClaudePrompts::stableSystemPrompt(request({"en"}));
    const std::string tail = "nothing else before or after it.";
    EXPECT_EQ(prompt.substr(prompt.size() - tail.size()), tail);
}

// The prompts are the translation behaviour, so every variant is pinned as a whole file.
TEST(ClaudePromptsTest, GoldenVariants)
{
    const std::vector<GlossaryEntry> glossary{
        entry("Pastor Kim", {}, "", "Namen"),
        entry("Abendmahl", {{"fr", "Sainte Cène"}, {"en", "Lord's Supper"}}, "Sakrament"),
        entry("Worship", {{"en", "Worship"}, {"fr", "Worship"}}, "", "", "bleibt englisch"),
    };
    struct Variant {
        std::string name;
        TranslationRequest request;
    };
    std::vector<Variant> variants;
    variants.push_back({"faithful", request({"fr", "en"})});
    auto filler = request({"fr", "en", "fa"}, ConciseLevel::off, true);
    filler.glossary = glossary;
    variants.push_back({"filler-glossary", filler});
    variants.push_back({"light", request({"en", "uk"}, ConciseLevel::light, false)});
    auto strong = request({"ru", "en"}, ConciseLevel::strong, true);
    strong.source = SourceLanguage::en();
    variants.push_back({"strong-english-source", strong});

    auto full = request({"fr", "en"});
    full.hints = "Heute Taufgottesdienst.\nGast: Pastor Kim";
    full.glossaryHits = {glossary[1], entry("Gemeinde", {{"en", "congregation"}})};
    full.examples = {
        {"1", SourceLanguage::de(), "Gott ist gut.", {{"en", "God is good."}, {"fr", "Dieu est bon."}}, 0}};
    full.context = {"Wir beginnen.", "Schlagt auf Johannes 3."};
    full.continuesPrevious = true;
    full.previousTranslations = {{"en", "For God so"}, {"fr", ""}, {"es", "Porque"}};
    variants.push_back({"full", full});

    for (const auto& v : variants) {
        test::expectGolden("prompts/" + v.name + ".stable.txt", ClaudePrompts::stableSystemPrompt(v.request));
        test::expectGolden("prompts/" + v.name + ".volatile.txt", ClaudePrompts::volatileSystemPrompt(v.request));
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
