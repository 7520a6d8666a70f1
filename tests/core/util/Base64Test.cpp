/*
 * Checks Base64 both ways against fixed pairs, the refusal of malformed text, and the shape of
 * random UUIDs.
 */
#include "core/util/Base64.hpp"

#include <gtest/gtest.h>

#include "core/util/RandomToken.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Base64, EncodesWithPaddingAndDecodesBack)
{
    // The last entry gives its length because a zero byte would end the literal early; its
    // encoding uses both "/" and "+".
    const std::vector<std::pair<std::string, std::string>> table{
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const auto& [bytes, text] : table) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), std::optional<std::string>(bytes)) << text;
    }
}

TEST(Base64, DecodingIsStrict)
{
    // Refused are missing or surplus padding, whitespace, the URL alphabet's "-", and text going
    // on after padding.
    for (const char* text : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm 9", "Zm9-", "=Zm9", "Zg==Zg==", "ä!"})
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

TEST(RandomUUID, IsAnUpperCaseVersionFourUUID)
{
    const auto a = randomUUID();
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[8], '-');
    EXPECT_EQ(a[14], '4');
    // Position 19 carries the variant, whose two leading bits 10 leave 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find(a[19]), std::string::npos);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
    EXPECT_NE(a, randomUUID());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
