#include "platform/system/SystemChecks.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Gender = InstalledSystemVoice::Gender;

TEST(SystemChecks, VersionIsMajorDotMinor)
{
    const std::string version = SystemChecks::macOSVersion();
    const auto dot = version.find('.');
    ASSERT_NE(dot, std::string::npos) << version;
    EXPECT_GT(dot, 0u);
    EXPECT_LT(dot + 1, version.size());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_EQ(version.find('.', dot + 1), std::string::npos) << version;
    EXPECT_FALSE(SystemChecks::oldSpeechRecognition());
}

TEST(SystemChecks, EspeakVoicesAreListedAndNoneIsGood)
{
    const auto voices = SystemChecks::installedAppleVoices();
    ASSERT_FALSE(voices.empty());
    bool german = false;
    for (const auto& v : voices) {
        EXPECT_FALSE(v.good);
        EXPECT_FALSE(v.identifier.empty());
        german = german || v.matches("de");
    }
    EXPECT_TRUE(german);
    EXPECT_EQ(SystemChecks::languagesWithoutPremiumVoice({"de", "en"}), (std::vector<std::string>{"de", "en"}));
}

TEST(SystemChecks, PremiumVoiceMatchesByLanguagePrefix)
{
    const std::vector<InstalledSystemVoice> voices{{"en-GB", "a", true, Gender::female},
                                                   {"de-DE", "b", false, Gender::male},
                                                   {"fr_FR", "c", true, Gender::male},
                                                   {"ukr", "d", true, Gender::male}};
    EXPECT_EQ(SystemChecks::languagesWithoutPremiumVoice({"de", "en", "EN", "fr", "uk", "ukr"}, voices),
              (std::vector<std::string>{"de", "fr", "uk"}));
    EXPECT_TRUE(SystemChecks::languagesWithoutPremiumVoice({}, voices).empty());
}

TEST(SystemChecks, LanguageNamesFollowTheInterfaceLanguage)
{
    struct Case {
        const char* interface;
        const char* code;
        const char* name;
    };
    // nullptr: the interface language was never set, as in the headless program.
    const Case cases[] = {{nullptr, "fr", "Französisch"}, {nullptr, "uk", "Ukrainisch"}, {nullptr, "qqq", "qqq"},
                          {"en", "fr", "French"},         {"en", "fa", "Persian"},       {"en", "qqq", "qqq"},
                          {"de", "fa", "Persisch"},       {"", "fr", "Französisch"}};
    for (const auto& c : cases) {
        if (c.interface) SystemChecks::setInterfaceLanguage(c.interface);
        EXPECT_EQ(SystemChecks::languageName(c.code), c.name)
            << (c.interface ? c.interface : "(unset)") << " " << c.code;
    }
    SystemChecks::setInterfaceLanguage("de");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
