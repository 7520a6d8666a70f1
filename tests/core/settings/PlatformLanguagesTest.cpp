/*
 * Guards the language catalogue and the rule for which languages may be spoken in which edition.
 * The tests check the table as a whole, then selected rows through lookup, and then the voice
 * rule, once with the edition passed in and once with the edition of the running process. Because
 * that edition can't change while the process runs, the last test starts this same program again
 * to cover the other side. The admin object is checked there as well, since it exposes the table
 * only in the product edition.
 */
#include "core/settings/PlatformLanguages.hpp"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/util/JSON.hpp"
#include "fakes/RunCommand.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using S = PlatformLanguages;

TEST(PlatformLanguages, TheCatalogue)
{
    const auto all = S::all();
    // Adding or removing a language changes this total, the distinct-code count below and the row
    // count in the edition test. A new voice or right-to-left flag moves its own count too.
    ASSERT_EQ(all.size(), 191u);
    EXPECT_EQ(all.front().code, "ab");
    EXPECT_EQ(all.back().code, "zu");
    std::size_t rtl = 0, voice = 0;
    std::set<std::string_view> codes;
    for (const auto& row : all) {
        rtl += row.rtl;
        voice += row.voice;
        codes.insert(row.code);
        EXPECT_FALSE(row.native.empty()) << row.code;
        EXPECT_FALSE(row.de.empty()) << row.code;
    }
    EXPECT_EQ(rtl, 12u);
    EXPECT_EQ(voice, 78u);
    // As many distinct codes as rows means that no code occurs twice, so a lookup can't be
    // ambiguous.
    EXPECT_EQ(codes.size(), 191u);
    std::set<std::string_view> rightAfterLinks;
    for (const auto& row : all)
        if (row.rtl) rightAfterLinks.insert(row.code);
    EXPECT_EQ(rightAfterLinks, (std::set<std::string_view>{"ar", "dv", "he", "ckb", "ms-Arab", "ps", "fa", "pa-Arab",
                                                           "sd", "ur", "ug", "yi"}));
}

TEST(PlatformLanguages, TellingRows)
{
    // The two flags are right-to-left and voice, in that order. Script variants are rows of their
    // own, as with "ms-Arab", and plain "pt" is the Brazilian form beside "pt-PT".
    const std::vector<S::Row> rows = {
        {"ar", "العربية", "Arabisch", true, true},
        {"dv", "ދިވެހި", "Dhivehi", true, false},
        {"ckb", "کوردیی سۆرانی", "Kurdisch (Sorani)", true, false},
        {"ms-Arab", "بهاس ملايو (جاوي)", "Malaiisch (Jawi)", true, false},
        {"pa-Arab", "پنجابی (شاہ مکھی)", "Punjabi (Shahmukhi)", true, false},
        {"yi", "ייִדיש", "Jiddisch", true, false},
        {"de", "Deutsch", "Deutsch", false, true},
        {"zh-Hant", "中文（繁體）", "Chinesisch (traditionell)", false, true},
        {"yue", "粵語", "Kantonesisch", false, false},
        {"pt", "Português (Brasil)", "Portugiesisch (Brasilien)", false, true},
        {"pt-PT", "Português (Portugal)", "Portugiesisch (Portugal)", false, true},
        {"mni-Mtei", "ꯃꯤꯇꯩꯂꯣꯟ", "Meitei (Manipuri)", false, false},
        {"ku", "Kurdî (Kurmancî)", "Kurdisch (Kurmandschi)", false, false},
        {"fil", "Filipino", "Filipino (Tagalog)", false, true},
        {"ak", "Akan (Twi)", "Akan (Twi)", false, true},
    };
    for (const auto& row : rows) {
        const auto* found = S::lookup(row.code);
        // Stops the test on a missing code, because the next line dereferences the pointer.
        ASSERT_TRUE(found) << row.code;
        EXPECT_EQ(*found, row) << row.code;
    }
}

TEST(PlatformLanguages, LookupIgnoresCase)
{
    // Whatever case is asked for, the row found carries the catalogue's own spelling. Unknown and
    // empty codes give a null pointer, so callers have to check before using the result.
    for (std::string_view code : {"zh-hant", "ZH-HANT", "zh-Hant"}) EXPECT_EQ(S::lookup(code)->code, "zh-Hant") << code;
    EXPECT_EQ(S::lookup("DE")->code, "de");
    EXPECT_FALSE(S::lookup("xx"));
    EXPECT_FALSE(S::lookup(""));
}

TEST(PlatformLanguages, VoicePerEdition)
{
    // With true, the product edition, a language needs its voice flag and an unknown code is
    // refused. With false every one of these codes is allowed, even "xx", which isn't in the
    // catalogue.
    for (std::string_view code : {"de", "en", "pt-PT", "PT-pt"}) EXPECT_TRUE(S::voiceAllowedFor(code, true)) << code;
    for (std::string_view code : {"yue", "la", "dv", "xx"}) EXPECT_FALSE(S::voiceAllowedFor(code, true)) << code;
    for (std::string_view code : {"de", "en", "pt-PT", "PT-pt", "yue", "la", "dv", "xx"})
        EXPECT_TRUE(S::voiceAllowedFor(code, false)) << code;
}

TEST(PlatformLanguages, EnglishNames)
{
    EXPECT_EQ(S::lookup("de")->english(), "German");
    EXPECT_EQ(S::lookup("zh-Hant")->english(), "Chinese (Traditional)");
    // A code the locale data has no name for falls back to the German name.
    EXPECT_EQ(S::lookup("btx")->english(), "Batak Karo");
    for (const auto& row : S::all()) EXPECT_FALSE(row.english().empty()) << row.code;
}

// The edition is fixed for a process, so the product edition's side runs in a child of this
// test program started with KF_PRODUKT=1.
TEST(PlatformLanguages, TheEditionSwitch)
{
    // The child has KF_PRODUKT set and therefore skips this branch, which keeps it from starting a
    // child of its own.
    if (!Edition::isKanzelfunkEdition()) {
        // Resolved here and not inside the command, where /proc/self would refer to the process
        // reading it rather than to this test program.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // Inherited sharding variables could assign the single filtered test to another shard, and
        // the child would then run nothing. The filter repeats this test's name, so renaming the
        // test means changing it here too.
        const auto child = test::runCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX KF_PRODUKT=1 '" + self +
                                            "' --gtest_filter=PlatformLanguages.TheEditionSwitch 2>&1");
        EXPECT_EQ(child.status, 0) << child.out;
        // GoogleTest can also exit with 0 when the filter matches nothing, so the output has to
        // show that one test really passed.
        EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
        EXPECT_TRUE(S::voiceAllowed("yue"));
        EXPECT_TRUE(S::voiceAllowed("xx"));
        EXPECT_EQ(AdminSettings::object(AppSettings{})["platformLanguages"], JSON::array());
        return;
    }
    EXPECT_TRUE(S::voiceAllowed("de"));
    EXPECT_TRUE(S::voiceAllowed("PT-pt"));
    EXPECT_FALSE(S::voiceAllowed("yue"));
    EXPECT_FALSE(S::voiceAllowed("xx"));
    const JSON rows = AdminSettings::object(AppSettings{})["platformLanguages"];
    // Has to hold before rows[0] is read. The count equals the catalogue's, so languages without a
    // voice are listed too and only marked as such, like "ab" below.
    ASSERT_EQ(rows.size(), 191u);
    EXPECT_EQ(rows[0], (JSON{{"code", "ab"},
                             {"nativeName", "Аҧсшәа"},
                             {"germanName", "Abchasisch"},
                             {"englishName", "Abkhazian"},
                             {"rtl", false},
                             {"voice", false}}));
    std::size_t voices = 0;
    for (const auto& row : rows) voices += row["voice"].get<bool>();
    EXPECT_EQ(voices, 78u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
