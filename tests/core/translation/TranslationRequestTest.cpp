/*
 * Builds a TranslationRequest with its eight-argument constructor and checks that the arguments
 * reach their fields and that the fields without an argument take their defaults. A second test
 * pins the text each ConciseLevel has in JSON, in both directions.
 */
#include "core/translation/TranslationRequest.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(TranslationRequestTest, InitializerDefaults)
{
    GlossaryEntry grace;
    grace.term = "Gnade";
    GlossaryEntry amen;
    amen.term = "Amen";
    // Both glossary lists have the same type, so the compiler would not notice a swap; the
    // different terms Gnade and Amen do.
    TranslationRequest r(9, "Gnade sei mit euch", SourceLanguage::de(), {"en", "fr"}, {grace}, {"Vorher"}, "Predigt",
                         {amen});
    EXPECT_EQ(r.seq, 9);
    EXPECT_EQ(r.glossary, std::vector<GlossaryEntry>{grace});
    EXPECT_EQ(r.glossaryHits, std::vector<GlossaryEntry>{amen});
    EXPECT_EQ(r.context, std::vector<std::string>{"Vorher"});
    EXPECT_EQ(r.hints, "Predigt");
    EXPECT_FALSE(r.continuesPrevious);
    EXPECT_TRUE(r.previousTranslations.empty());
    EXPECT_TRUE(r.fillerFilter);
    EXPECT_EQ(r.concise, ConciseLevel::off);
    EXPECT_TRUE(r.examples.empty());
    EXPECT_TRUE(TranslationRequest().fillerFilter);

    TranslationRequest other = r;
    // Equality has to take in concise, or two requests differing in style alone would compare
    // equal.
    other.concise = ConciseLevel::strong;
    EXPECT_NE(other, r);
}

TEST(ConciseLevelTest, RawValues)
{
    for (auto [level, raw] : std::vector<std::pair<ConciseLevel, std::string>>{
             {ConciseLevel::off, "off"}, {ConciseLevel::light, "light"}, {ConciseLevel::strong, "strong"}}) {
        EXPECT_EQ(json::encode(level), JSON(raw));
        EXPECT_EQ(json::decode<ConciseLevel>(JSON(raw)), level);
    }
    // Case counts: "light" decodes, "Light" throws.
    EXPECT_THROW(json::decode<ConciseLevel>(JSON("Light")), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
