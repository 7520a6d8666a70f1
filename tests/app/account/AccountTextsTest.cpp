// The account page's, the login view's and the sender-conflict bar's decisions.

#include "app/account/AccountTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace AccountTexts;

AccountVoice voice(std::optional<AccountVoice::Choice> choice, std::optional<std::vector<AccountVoice::Option>> options,
                   std::optional<std::string> current = std::nullopt)
{
    AccountVoice s;
    s.language = "en";
    s.name = "Englisch";
    s.choiceID = std::move(choice);
    s.options = std::move(options);
    s.current = std::move(current);
    return s;
}

TEST(AccountTexts, TheStatusRowIsGreenOnlyWhenSignedIn)
{
    EXPECT_EQ(statusRow(AccountPhase::checking), (StatusRow{"wird geprüft …", Tone::secondary}));
    EXPECT_EQ(statusRow(AccountPhase::signedOut), (StatusRow{"abgemeldet", Tone::secondary}));
    EXPECT_EQ(statusRow(AccountPhase::signedIn), (StatusRow{"angemeldet", Tone::green}));
    EXPECT_EQ(statusRow(AccountPhase::signedIn, false),
              (StatusRow{"angemeldet · Plattform nicht erreichbar", Tone::orange}));
    EXPECT_EQ(statusRow(AccountPhase::signedOut, false), (StatusRow{"abgemeldet", Tone::secondary}));
}

TEST(AccountTexts, TheSelectionKeyIsTheCurrentThenTheChoiceThenStandard)
{
    EXPECT_EQ(choiceKey(voice(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt, "eleven:v2")), "eleven:v2");
    EXPECT_EQ(choiceKey(voice(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt)), "eleven:v1");
    EXPECT_EQ(choiceKey(voice(std::nullopt, std::nullopt)), "standard");
}

TEST(AccountTexts, ARowWithAtMostOneRealChoiceShowsThePlainText)
{
    const auto without = voiceRow(voice(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt));
    EXPECT_FALSE(without.picker);
    EXPECT_EQ(without.display, "Emma");
    const auto empty =
        voiceRow(voice(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::vector<AccountVoice::Option>{}));
    EXPECT_FALSE(empty.picker);
    // An option without a choice to send back is never offered.
    const auto one =
        voiceRow(voice(AccountVoice::Choice{"eleven", "v1", "Emma"},
                       std::vector<AccountVoice::Option>{{"eleven:v1", "eleven", "Emma"}, {"", "eleven", "Leer"}}));
    EXPECT_FALSE(one.picker);
    EXPECT_TRUE(one.entries.empty());
}

TEST(AccountTexts, TheCurrentChoiceIsAlwaysInThePicker)
{
    const std::vector<AccountVoice::Option> two{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    const auto included = voiceRow(voice(AccountVoice::Choice{"eleven", "v1", "Emma"}, two));
    ASSERT_TRUE(included.picker);
    ASSERT_EQ(included.entries.size(), 2u);
    EXPECT_EQ(included.chosen, 1);
    EXPECT_EQ(included.entries[0], (VoiceEntry{"Ava (Standard)", "standard"}));

    const auto foreign = voiceRow(voice(AccountVoice::Choice{"eleven", "v9", "Lenz"}, two));
    ASSERT_EQ(foreign.entries.size(), 3u);
    EXPECT_EQ(foreign.chosen, 2);
    EXPECT_EQ(foreign.entries[2], (VoiceEntry{"Lenz", "eleven:v9"}));

    // Without current and choice the key is "standard", which the first option carries.
    const auto standard = voiceRow(voice(std::nullopt, two));
    EXPECT_EQ(standard.chosen, 0);
    EXPECT_EQ(standard.entries.size(), 2u);
}

TEST(AccountTexts, TheCloneTestIsExactTheServerOnlyTestIgnoresCase)
{
    EXPECT_TRUE(cloneVoice(voice(AccountVoice::Choice{"klon", "k1", "Lenz"}, std::nullopt)));
    EXPECT_FALSE(cloneVoice(voice(AccountVoice::Choice{"Klon", "k1", "Lenz"}, std::nullopt)));
    EXPECT_FALSE(cloneVoice(voice(std::nullopt, std::nullopt)));
    EXPECT_TRUE(onlyServer(voice(AccountVoice::Choice{"eleven", "AZURE:de-Katja", "Katja"}, std::nullopt)));
    EXPECT_TRUE(onlyServer(voice(AccountVoice::Choice{"FLIESSEND", "x", "X"}, std::nullopt)));
    EXPECT_TRUE(onlyServer(voice(AccountVoice::Choice{"Fließend", "x", "X"}, std::nullopt)));
    EXPECT_FALSE(onlyServer(voice(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt)));
    EXPECT_FALSE(onlyServer(voice(std::nullopt, std::nullopt)));
    const auto row = voiceRow(voice(AccountVoice::Choice{"klon", "azure:x", "Lenz"}, std::nullopt));
    EXPECT_TRUE(row.clone);
    EXPECT_TRUE(row.onlineOnly);
}

TEST(AccountTexts, GlossaryCounts)
{
    EXPECT_EQ(glossaryCountText(std::nullopt), "\u2013");
    EXPECT_EQ(glossaryCountText(0), "0");
    EXPECT_EQ(glossaryCountText(42), "42");
    EXPECT_FALSE(showStandard(std::nullopt));
    EXPECT_FALSE(showStandard(0));
    EXPECT_TRUE(showStandard(1));
}

TEST(AccountTexts, TheLoginViewCoversTheWindowOnlySignedOutAndWithoutALocalService)
{
    AccountState state;
    EXPECT_FALSE(signInShow(std::nullopt, false));
    EXPECT_FALSE(signInShow(state, false)) << "while the first check runs the content stays";
    state.phase = AccountPhase::signedOut;
    EXPECT_TRUE(signInShow(state, false));
    EXPECT_FALSE(signInShow(state, true)) << "a running service is never covered";
    state.phase = AccountPhase::signedIn;
    EXPECT_FALSE(signInShow(state, false));
}

TEST(AccountTexts, TheLoginButtonIsOffWhileAStepRuns)
{
    AccountState state;
    state.phase = AccountPhase::signedOut;
    EXPECT_EQ(signIn(state), (SignIn{false, true, ""}));
    state.busy = true;
    EXPECT_EQ(signIn(state), (SignIn{false, false, ""}));
    state.browserURL = "https://konto.example/konto/app-anmelden?x";
    EXPECT_TRUE(signIn(state).waiting);
    state = {};
    state.notice = "Zu viele Anmeldeversuche. Bitte eine Minute warten.";
    EXPECT_EQ(signIn(state).notice, "Zu viele Anmeldeversuche. Bitte eine Minute warten.");
}

TEST(AccountTexts, TheBarsTitleFollowsTheKindOfNotice)
{
    EXPECT_FALSE(notice(std::nullopt).show);
    const auto over = notice(SenderNotice::adopted("Die Website sendet jetzt."));
    EXPECT_EQ(over, (Notice{true, "Übernommen von der Website", "Die Website sendet jetzt."}));
    const auto active = notice(SenderNotice::senderActive("Das iPad im Saal sendet."));
    EXPECT_EQ(active, (Notice{true, "Ein anderes Gerät sendet gerade", "Das iPad im Saal sendet."}));
}

TEST(AccountTexts, TheLogosBarsScaleWithItsEdge)
{
    const auto lowered = logoBar(32);
    ASSERT_EQ(lowered.size(), 3u);
    EXPECT_DOUBLE_EQ(lowered[0].x, 7.7);
    EXPECT_DOUBLE_EQ(lowered[0].x + lowered[0].width, 24.3);
    EXPECT_DOUBLE_EQ(lowered[0].y, 9.7);
    EXPECT_DOUBLE_EQ(lowered[0].y + lowered[0].height, 12.3);
    // Centre lines 11, 16 and 21 units below the top, each bar four units shorter.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lowered[i].y + lowered[i].height / 2, 11 + 5 * i, 1e-9);
    EXPECT_NEAR(lowered[0].width - lowered[1].width, 4, 1e-9);
    EXPECT_NEAR(lowered[1].width - lowered[2].width, 4, 1e-9);
    const auto gross = logoBar(72);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(gross[i].x, lowered[i].x * 2.25, 1e-9);
        EXPECT_NEAR(gross[i].width, lowered[i].width * 2.25, 1e-9);
    }
    EXPECT_DOUBLE_EQ(logoRadius(32), 9);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
