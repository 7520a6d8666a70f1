/*
 * Checks which voice speaks a translation and whether the voices a plan needs are there. A plan
 * holds stored rules for each state and language, replaces rules that don't fit by defaults, and
 * resolves them with the clone, the gender and the permission to use paid voices into one choice.
 * The checklist reads the same plan and compares it with the installed system voices.
 * Pronunciation lists are merged separately.
 */
#include "core/speakers/VoicePlan.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Kind = VoiceChoice::Kind;

TEST(VoicePlan, DefaultsByLanguageAndClone)
{
    const VoicePlan plan;
    struct Case {
        VoiceState state;
        std::string language;
        std::string clone;
        std::string gender;
        bool paid;
        VoiceChoice expected;
    };
    // The clone is used when there is one and paid voices are allowed; otherwise the gender picks
    // the local voice. The match is exact, so "Female" gets the male M4. Persian without paid
    // voices falls to the system voice, and Telugu does so even with a clone and paid voices.
    const std::vector<Case> cases{
        {VoiceState::speaker, "de", "c1", "male", true, VoiceChoice::eleven("c1", true)},
        {VoiceState::speaker, "de", "", "male", true, VoiceChoice::mac("M4")},
        {VoiceState::speaker, "de", "", "female", true, VoiceChoice::mac("F5")},
        {VoiceState::speaker, "de", "", "Female", true, VoiceChoice::mac("M4")},
        {VoiceState::speaker, "de", "c1", "female", false, VoiceChoice::mac("F5")},
        {VoiceState::speaker, "fa", "c1", "male", false, VoiceChoice::apple()},
        {VoiceState::male, "te", "", "male", true, VoiceChoice::apple()},
        {VoiceState::speaker, "te", "c1", "male", true, VoiceChoice::apple()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan.resolve(c.state, c.language, c.clone, c.gender, c.paid), c.expected)
            << toString(c.state) << " " << c.language << " " << c.clone;
}

TEST(VoicePlan, StoredRulesAreValidatedAndCloudFallsBack)
{
    // Holds rules that fit and rules that don't, so that both paths are taken.
    VoicePlan plan({{"speaker", {{"de", "mac:F3"}, {"te", "clone"}}},
                    {"female", {{"de", "mac:F3"}, {"fr", "eleven:"}, {"uk", "eleven:abc"}, {"es", "text"}}},
                    {"male", {{"de", "mac:X9"}, {"it", "apple:it-voice"}, {"uk", "mac:M2"}}}},
                   "M4", "F5", "", "");
    EXPECT_EQ(plan.stored(VoiceState::speaker, "de"), "clone") << "mac:… is not for the speaker";
    EXPECT_EQ(plan.stored(VoiceState::female, "de"), "mac:F3");
    // There is no voice X9, so the rule keeps its engine and loses the voice.
    EXPECT_EQ(plan.stored(VoiceState::male, "de"), "mac");
    // Telugu has no use for a clone, so the stored rule gives way to the system voice.
    EXPECT_EQ(plan.stored(VoiceState::speaker, "te"), "apple");
    EXPECT_EQ(plan.resolve(VoiceState::female, "fr", "", "female", true), VoiceChoice::text())
        << "no default cloud voice";
    EXPECT_EQ(plan.resolve(VoiceState::female, "uk", "", "female", true), VoiceChoice::eleven("abc", false));
    // The rule for the paid voice stays stored; without permission it resolves to the default
    // local voice for women.
    EXPECT_EQ(plan.resolve(VoiceState::female, "uk", "", "female", false), VoiceChoice::mac("F5"));
    EXPECT_EQ(plan.resolve(VoiceState::male, "it", "", "male", false), VoiceChoice::appleVoice("it-voice"));
    EXPECT_EQ(plan.resolve(VoiceState::female, "es", "", "female", true), VoiceChoice::text());
    // The id of a clone is not stored. It has to be passed to resolve again, while other cloud
    // voices carry theirs in the rule.
    EXPECT_EQ(VoiceChoice::eleven("x", true).stored(), "clone");
    EXPECT_EQ(VoiceChoice::eleven("x", false).stored(), "eleven:x");
    EXPECT_TRUE(VoiceChoice::eleven("x", false).isPaid());
    EXPECT_FALSE(VoiceChoice::mac("M1").isPaid());
}

TEST(VoicePlan, PronunciationsLanguageWinsOverGeneralOverAccount)
{
    VoicePlan plan;
    plan.accountPronunciations = {{"de", {{"Jakob", "konto"}, {"Paulus", "konto"}}}};
    plan.pronunciations = {{"jakob", "allgemein"}};
    plan.languagePronunciations = {{"de", {{"PAULUS", "deutsch"}}}};
    // Words are matched without regard to case, and the winner keeps its own spelling: the general
    // "jakob" replaces the account's "Jakob", and the German "PAULUS" replaces "Paulus". Two
    // entries remain of four.
    EXPECT_EQ(plan.pronunciationsFor("de"), (Pronunciation::List{{"jakob", "allgemein"}, {"PAULUS", "deutsch"}}));
}

TEST(VoiceChecklist, StatesAndHints)
{
    const std::vector<InstalledSystemVoice> none;
    VoicePlan textOnly({{"speaker", {{"de", "text"}}}, {"male", {{"de", "text"}}}, {"female", {{"de", "text"}}}}, "M4",
                       "F5", "", "");
    auto c = VoiceChecklist::check("de", textOnly, none);
    EXPECT_EQ(c.state, VoiceCheck::State::textOnly);
    EXPECT_EQ(c.engines, std::vector<VoiceCheck::Engine>{VoiceCheck::Engine::text});
    EXPECT_EQ(c.hint(), "keine Stimme gewählt");

    c = VoiceChecklist::check("de", VoicePlan(), none);
    // The default plan speaks German with local voices, so missing system voices are worth a hint
    // but leave the state at ok.
    EXPECT_EQ(c.state, VoiceCheck::State::ok);
    EXPECT_EQ(c.hint(), "Systemstimme (eSpeak NG) optional (fehlt m + w)");

    VoicePlan named({{"male", {{"de", "apple:a"}}}, {"female", {{"de", "apple:b"}}}}, "M4", "F5", "", "");
    // Both genders are installed for German, but under the ids x and y. The plan names a and b,
    // and a voice chosen by id is not replaced by another.
    const std::vector<InstalledSystemVoice> good{{"de-DE", "x", true, InstalledSystemVoice::Gender::male},
                                                 {"de-DE", "y", true, InstalledSystemVoice::Gender::female}};
    c = VoiceChecklist::check("de", named, good);
    EXPECT_EQ(c.state, VoiceCheck::State::missing);
    // Two chosen voices are absent, but the label is listed once.
    EXPECT_EQ(c.missingApple, std::vector<std::string>{"gewählte Stimme"});
    EXPECT_EQ(c.hint(), "Systemstimme (eSpeak NG) fehlt: gewählte Stimme · oder KI-Stimme wählen");
    // A language set to text needs no voice and counts as complete, so the named plan is the one
    // that falls short.
    EXPECT_EQ(VoiceChecklist::summary(
                  {c, VoiceChecklist::check("de", VoicePlan(), none), VoiceChecklist::check("de", textOnly, none)}),
              "Stimmen: 2 von 3 vollständig");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
