// The account page's, the login view's and the sender-conflict bar's decisions.

#include "app/account/AccountTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace AccountTexts;

AccountVoice stimme(std::optional<AccountVoice::Choice> wahl, std::optional<std::vector<AccountVoice::Option>> optionen,
                    std::optional<std::string> aktuell = std::nullopt)
{
    AccountVoice s;
    s.language = "en";
    s.name = "Englisch";
    s.choiceID = std::move(wahl);
    s.options = std::move(optionen);
    s.current = std::move(aktuell);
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
    EXPECT_EQ(choiceKey(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt, "eleven:v2")), "eleven:v2");
    EXPECT_EQ(choiceKey(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt)), "eleven:v1");
    EXPECT_EQ(choiceKey(stimme(std::nullopt, std::nullopt)), "standard");
}

TEST(AccountTexts, ARowWithAtMostOneRealChoiceShowsThePlainText)
{
    const auto without = voiceRow(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt));
    EXPECT_FALSE(without.picker);
    EXPECT_EQ(without.anzeige, "Emma");
    const auto leer =
        voiceRow(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::vector<AccountVoice::Option>{}));
    EXPECT_FALSE(leer.picker);
    // An option without a choice to send back is never offered.
    const auto one =
        voiceRow(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"},
                        std::vector<AccountVoice::Option>{{"eleven:v1", "eleven", "Emma"}, {"", "eleven", "Leer"}}));
    EXPECT_FALSE(one.picker);
    EXPECT_TRUE(one.eintraege.empty());
}

TEST(AccountTexts, TheCurrentChoiceIsAlwaysInThePicker)
{
    const std::vector<AccountVoice::Option> two{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    const auto included = voiceRow(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"}, two));
    ASSERT_TRUE(included.picker);
    ASSERT_EQ(included.eintraege.size(), 2u);
    EXPECT_EQ(included.gewaehlt, 1);
    EXPECT_EQ(included.eintraege[0], (VoiceEntry{"Ava (Standard)", "standard"}));

    const auto foreign = voiceRow(stimme(AccountVoice::Choice{"eleven", "v9", "Lenz"}, two));
    ASSERT_EQ(foreign.eintraege.size(), 3u);
    EXPECT_EQ(foreign.gewaehlt, 2);
    EXPECT_EQ(foreign.eintraege[2], (VoiceEntry{"Lenz", "eleven:v9"}));

    // Without aktuell and wahl the key is "standard", which the first option carries.
    const auto standard = voiceRow(stimme(std::nullopt, two));
    EXPECT_EQ(standard.gewaehlt, 0);
    EXPECT_EQ(standard.eintraege.size(), 2u);
}

TEST(AccountTexts, TheCloneTestIsExactTheServerOnlyTestIgnoresCase)
{
    EXPECT_TRUE(cloneVoice(stimme(AccountVoice::Choice{"klon", "k1", "Lenz"}, std::nullopt)));
    EXPECT_FALSE(cloneVoice(stimme(AccountVoice::Choice{"Klon", "k1", "Lenz"}, std::nullopt)));
    EXPECT_FALSE(cloneVoice(stimme(std::nullopt, std::nullopt)));
    EXPECT_TRUE(onlyServer(stimme(AccountVoice::Choice{"eleven", "AZURE:de-Katja", "Katja"}, std::nullopt)));
    EXPECT_TRUE(onlyServer(stimme(AccountVoice::Choice{"FLIESSEND", "x", "X"}, std::nullopt)));
    EXPECT_TRUE(onlyServer(stimme(AccountVoice::Choice{"Fließend", "x", "X"}, std::nullopt)));
    EXPECT_FALSE(onlyServer(stimme(AccountVoice::Choice{"eleven", "v1", "Emma"}, std::nullopt)));
    EXPECT_FALSE(onlyServer(stimme(std::nullopt, std::nullopt)));
    const auto zeile = voiceRow(stimme(AccountVoice::Choice{"klon", "azure:x", "Lenz"}, std::nullopt));
    EXPECT_TRUE(zeile.klon);
    EXPECT_TRUE(zeile.nurOnline);
}

TEST(AccountTexts, GlossaryCounts)
{
    EXPECT_EQ(glossarAnzahl(std::nullopt), "\u2013");
    EXPECT_EQ(glossarAnzahl(0), "0");
    EXPECT_EQ(glossarAnzahl(42), "42");
    EXPECT_FALSE(standardZeigen(std::nullopt));
    EXPECT_FALSE(standardZeigen(0));
    EXPECT_TRUE(standardZeigen(1));
}

TEST(AccountTexts, TheLoginViewCoversTheWindowOnlySignedOutAndWithoutALocalService)
{
    AccountState stand;
    EXPECT_FALSE(signInShow(std::nullopt, false));
    EXPECT_FALSE(signInShow(stand, false)) << "while the first check runs the content stays";
    stand.phase = AccountPhase::signedOut;
    EXPECT_TRUE(signInShow(stand, false));
    EXPECT_FALSE(signInShow(stand, true)) << "a running service is never covered";
    stand.phase = AccountPhase::signedIn;
    EXPECT_FALSE(signInShow(stand, false));
}

TEST(AccountTexts, TheLoginButtonIsOffWhileAStepRuns)
{
    AccountState stand;
    stand.phase = AccountPhase::signedOut;
    EXPECT_EQ(signIn(stand), (SignIn{false, true, ""}));
    stand.busy = true;
    EXPECT_EQ(signIn(stand), (SignIn{false, false, ""}));
    stand.browserURL = "https://konto.example/konto/app-anmelden?x";
    EXPECT_TRUE(signIn(stand).wartet);
    stand = {};
    stand.notice = "Zu viele Anmeldeversuche. Bitte eine Minute warten.";
    EXPECT_EQ(signIn(stand).meldung, "Zu viele Anmeldeversuche. Bitte eine Minute warten.");
}

TEST(AccountTexts, TheBarsTitleFollowsTheKindOfNotice)
{
    EXPECT_FALSE(hinweis(std::nullopt).zeigen);
    const auto over = hinweis(SenderNotice::adopted("Die Website sendet jetzt."));
    EXPECT_EQ(over, (Notice{true, "Übernommen von der Website", "Die Website sendet jetzt."}));
    const auto aktiv = hinweis(SenderNotice::senderActive("Das iPad im Saal sendet."));
    EXPECT_EQ(aktiv, (Notice{true, "Ein anderes Gerät sendet gerade", "Das iPad im Saal sendet."}));
}

TEST(AccountTexts, TheLogosBarsScaleWithItsEdge)
{
    const auto klein = logoBar(32);
    ASSERT_EQ(klein.size(), 3u);
    EXPECT_DOUBLE_EQ(klein[0].x, 7.7);
    EXPECT_DOUBLE_EQ(klein[0].x + klein[0].breite, 24.3);
    EXPECT_DOUBLE_EQ(klein[0].y, 9.7);
    EXPECT_DOUBLE_EQ(klein[0].y + klein[0].hoehe, 12.3);
    // Centre lines 11, 16 and 21 units below the top, each bar four units shorter.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(klein[i].y + klein[i].hoehe / 2, 11 + 5 * i, 1e-9);
    EXPECT_NEAR(klein[0].breite - klein[1].breite, 4, 1e-9);
    EXPECT_NEAR(klein[1].breite - klein[2].breite, 4, 1e-9);
    const auto gross = logoBar(72);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(gross[i].x, klein[i].x * 2.25, 1e-9);
        EXPECT_NEAR(gross[i].breite, klein[i].breite * 2.25, 1e-9);
    }
    EXPECT_DOUBLE_EQ(logoRadius(32), 9);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
