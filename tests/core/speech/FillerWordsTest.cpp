/*
 * Checks the removal of hesitation sounds from a transcript and the test for sentences that say
 * nothing else. Both work with word sets that partly depend on the language, since a sound in one
 * language can be a word in another.
 */
#include "core/speech/FillerWords.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(FillerWordsTest, WordSets)
{
    // The sizes are fixed on purpose here: adding or removing a word changes what is cut from
    // speech and must be matched in this test.
    EXPECT_EQ(FillerWords::hesitations().size(), 17u);
    EXPECT_EQ(FillerWords::englishHesitations().size(), 2u);
    EXPECT_EQ(FillerWords::discourseWords().size(), 10u);
    EXPECT_EQ(FillerWords::answerWords().size(), 2u);
}

TEST(FillerWordsTest, StrippingHesitations)
{
    struct Case {
        const char* text;
        const char* language;
        const char* expected;
    };
    // Text without a hesitation comes back exactly as it was, double spaces and line breaks
    // included; a removal also tidies the spacing. The next word inherits a capital from "Ähm" but
    // not from "ähm". A comma or bracket around the sound goes with it, while the closing mark of
    // the sentence stays. "um" is a sound in English and a real word in German. The last case
    // writes Ä as A plus a combining mark.
    const Case cases[] = {
        {"Wir  beginnen\nheute.", "de", "Wir  beginnen\nheute."},
        {"Wir  beginnen äh\nheute.", "de", "Wir beginnen heute."},
        {"Ähm, wir beginnen.", "de", "Wir beginnen."},
        {"Äh „wir beginnen“", "de", "„Wir beginnen“"},
        {"ähm, wir beginnen.", "de", "wir beginnen."},
        {"Wir beginnen, ähm.", "de", "Wir beginnen."},
        {"Wir beginnen; ähm?", "de", "Wir beginnen?"},
        {"Wir beginnen. Äh.", "de", "Wir beginnen."},
        {"Wir, äh, beginnen", "de", "Wir beginnen"},
        {"Wir (ähm) beginnen", "de", "Wir beginnen"},
        {"Wir [Hmm] beginnen", "de", "Wir beginnen"},
        {"We um begin", "en", "We begin"},
        {"Wir um beginnen", "de", "Wir um beginnen"},
        {"Ähm äh. Hmm!", "de", ""},
        {"", "de", ""},
        {"Öhm… wir", "de", "Wir"},
        {"A\u0308hm, wir", "de", "Wir"},
    };
    for (const auto& c : cases) {
        // The optional is dereferenced unchecked, so each case needs a language code the type
        // knows.
        auto language = *SourceLanguage::fromRawValue(c.language);
        EXPECT_EQ(FillerWords::strippingHesitations(c.text, language), c.expected) << c.text;
    }
}

TEST(FillerWordsTest, IsOnlyFiller)
{
    struct Case {
        const char* text;
        const char* language;
        bool filler;
    };
    // "Ja" or "Yeah" alone is an answer and must be kept, but "Ja, genau." is filler. "All right"
    // counts as a pair of words. Digits are passed over beside a filler, yet digits alone or an
    // empty text are not filler.
    const Case cases[] = {
        {"Okay, so, ähm.", "de", true},
        {"Ja.", "de", false},
        {"Yeah!", "en", false},
        {"Ja, genau.", "de", true},
        {"All right.", "de", true},
        {"ALL RIGHT, okay", "en", true},
        {"Okay, wir beginnen.", "de", false},
        {"123", "de", false},
        {"", "de", false},
        {"Um, okay.", "en", true},
        {"Um, okay.", "de", false},
        {"Hmm 2 hmm", "de", true},
    };
    for (const auto& c : cases) {
        auto language = *SourceLanguage::fromRawValue(c.language);
        EXPECT_EQ(FillerWords::isOnlyFiller(c.text, language), c.filler) << c.text;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
