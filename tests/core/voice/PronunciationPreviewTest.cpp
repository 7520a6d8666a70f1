#include "core/voice/PronunciationPreview.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(PronunciationPreviewCache, EvictsInTheOrderOfFirstInsertion)
{
    PronunciationPreviewCache cache(3);
    cache.put("a", "1");
    cache.put("b", "2");
    cache.put("c", "3");
    cache.put("a", "1b"); // replaces, keeps its place
    cache.put("d", "4");
    EXPECT_FALSE(cache.get("a"));
    EXPECT_EQ(cache.get("b"), "2");
    EXPECT_EQ(cache.get("d"), "4");
    EXPECT_EQ(cache.size(), 3u);
}

TEST(PronunciationPreviewCache, TheIdIsTheFNV1aHashOfVoiceLanguageAndText)
{
    // FNV-1a of the empty input is its offset basis; of "a" the published test value.
    EXPECT_EQ(PronunciationPreviewCache::id("", "", "").size(), 16u);
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char b : std::string("eleven:anna\x1F"
                                       "de\x1F"
                                       "Hallo")) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(PronunciationPreviewCache::id("eleven:anna", "de", "Hallo"), expected);
    EXPECT_NE(PronunciationPreviewCache::id("eleven:anna", "de", "Hallo"),
              PronunciationPreviewCache::id("eleven:anna", "en", "Hallo"));
    // The published vector: FNV-1a 64 of "a" is af63dc4c8601ec8c.
    std::uint64_t a = (0xcbf29ce484222325ULL ^ 'a') * 0x100000001b3ULL;
    EXPECT_EQ(a, 0xaf63dc4c8601ec8cULL);
}

TEST(PreviewSamples, TenEntriesInElevenLanguagesAndARandomIndexThatAvoids)
{
    ASSERT_EQ(PreviewSamples::sentences().size(), 10u);
    for (const auto& entry : PreviewSamples::sentences()) EXPECT_EQ(entry.size(), 11u);
    EXPECT_EQ(PreviewSamples::languages().size(), 11u);
    EXPECT_EQ(PreviewSamples::text(9, "de").first.substr(0, 10), "Nicht nur ");
    EXPECT_EQ(PreviewSamples::text(2, "xx"), std::make_pair(PreviewSamples::sentences()[2].at("en"), true));
    std::vector<std::uint64_t> numbers{4, 3};
    std::size_t at = 0;
    auto next = [&] { return numbers[at++ % numbers.size()]; };
    EXPECT_EQ(PreviewSamples::randomIndex(4, next), (4 + 1 + 3 % 9) % 10);
    at = 0;
    EXPECT_EQ(PreviewSamples::randomIndex(std::nullopt, next), 4u);
    for (std::uint64_t r = 0; r < 30; ++r)
        EXPECT_NE(PreviewSamples::randomIndex(4, [n = r]() mutable { return n++; }), 4u);
}

TEST(PronunciationSentences, ComposeAppliesRespellingsAroundTheWord)
{
    const Pronunciation::List list{{"Pastor", "Pahstor"}};
    EXPECT_EQ(PronunciationSentences::compose(std::nullopt, "Jäger", "de", list), "Heute predigt Pahstor Jäger.");
    EXPECT_EQ(PronunciationSentences::compose("  Wir   grüßen  ", "Pastor", "de", list), "Wir grüßen Pastor");
    EXPECT_EQ(PronunciationSentences::compose("   ", "X", "xx", {}), "Pastor X is speaking today.");
    EXPECT_EQ(PronunciationSentences::compose("{word} und {word}", "A", "de", {}), "A und A");
    const std::string longSentence(200, 'a');
    EXPECT_EQ(PronunciationSentences::compose(longSentence, "W", "de", {}), std::string(160, 'a') + " W");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
