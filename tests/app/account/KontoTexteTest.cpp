// The account page's, the login view's and the sender-conflict bar's decisions.

#include "app/account/KontoTexte.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace KontoTexte;

KontoStimme stimme(std::optional<KontoStimme::Wahl> wahl, std::optional<std::vector<KontoStimme::Option>> optionen,
                   std::optional<std::string> aktuell = std::nullopt)
{
    KontoStimme s;
    s.sprache = "en";
    s.name = "Englisch";
    s.wahl = std::move(wahl);
    s.optionen = std::move(optionen);
    s.aktuell = std::move(aktuell);
    return s;
}

TEST(KontoTexte, TheStatusRowIsGreenOnlyWhenSignedIn)
{
    EXPECT_EQ(statusZeile(KontoZustand::pruefe), (StatusZeile{"wird geprüft …", Farbton::secondary}));
    EXPECT_EQ(statusZeile(KontoZustand::abgemeldet), (StatusZeile{"abgemeldet", Farbton::secondary}));
    EXPECT_EQ(statusZeile(KontoZustand::angemeldet), (StatusZeile{"angemeldet", Farbton::green}));
    EXPECT_EQ(statusZeile(KontoZustand::angemeldet, false),
              (StatusZeile{"angemeldet · Plattform nicht erreichbar", Farbton::orange}));
    EXPECT_EQ(statusZeile(KontoZustand::abgemeldet, false), (StatusZeile{"abgemeldet", Farbton::secondary}));
}

TEST(KontoTexte, TheSelectionKeyIsTheCurrentThenTheChoiceThenStandard)
{
    EXPECT_EQ(auswahlSchluessel(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"}, std::nullopt, "eleven:v2")),
              "eleven:v2");
    EXPECT_EQ(auswahlSchluessel(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"}, std::nullopt)), "eleven:v1");
    EXPECT_EQ(auswahlSchluessel(stimme(std::nullopt, std::nullopt)), "standard");
}

TEST(KontoTexte, ARowWithAtMostOneRealChoiceShowsThePlainText)
{
    const auto ohne = stimmZeile(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"}, std::nullopt));
    EXPECT_FALSE(ohne.picker);
    EXPECT_EQ(ohne.anzeige, "Emma");
    const auto leer = stimmZeile(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"}, std::vector<KontoStimme::Option>{}));
    EXPECT_FALSE(leer.picker);
    // An option without a choice to send back is never offered.
    const auto eine =
        stimmZeile(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"},
                          std::vector<KontoStimme::Option>{{"eleven:v1", "eleven", "Emma"}, {"", "eleven", "Leer"}}));
    EXPECT_FALSE(eine.picker);
    EXPECT_TRUE(eine.eintraege.empty());
}

TEST(KontoTexte, TheCurrentChoiceIsAlwaysInThePicker)
{
    const std::vector<KontoStimme::Option> zwei{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    const auto dabei = stimmZeile(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"}, zwei));
    ASSERT_TRUE(dabei.picker);
    ASSERT_EQ(dabei.eintraege.size(), 2u);
    EXPECT_EQ(dabei.gewaehlt, 1);
    EXPECT_EQ(dabei.eintraege[0], (StimmEintrag{"Ava (Standard)", "standard"}));

    const auto fremd = stimmZeile(stimme(KontoStimme::Wahl{"eleven", "v9", "Lenz"}, zwei));
    ASSERT_EQ(fremd.eintraege.size(), 3u);
    EXPECT_EQ(fremd.gewaehlt, 2);
    EXPECT_EQ(fremd.eintraege[2], (StimmEintrag{"Lenz", "eleven:v9"}));

    // Without aktuell and wahl the key is "standard", which the first option carries.
    const auto standard = stimmZeile(stimme(std::nullopt, zwei));
    EXPECT_EQ(standard.gewaehlt, 0);
    EXPECT_EQ(standard.eintraege.size(), 2u);
}

TEST(KontoTexte, TheCloneTestIsExactTheServerOnlyTestIgnoresCase)
{
    EXPECT_TRUE(klonStimme(stimme(KontoStimme::Wahl{"klon", "k1", "Lenz"}, std::nullopt)));
    EXPECT_FALSE(klonStimme(stimme(KontoStimme::Wahl{"Klon", "k1", "Lenz"}, std::nullopt)));
    EXPECT_FALSE(klonStimme(stimme(std::nullopt, std::nullopt)));
    EXPECT_TRUE(nurServer(stimme(KontoStimme::Wahl{"eleven", "AZURE:de-Katja", "Katja"}, std::nullopt)));
    EXPECT_TRUE(nurServer(stimme(KontoStimme::Wahl{"FLIESSEND", "x", "X"}, std::nullopt)));
    EXPECT_TRUE(nurServer(stimme(KontoStimme::Wahl{"Fließend", "x", "X"}, std::nullopt)));
    EXPECT_FALSE(nurServer(stimme(KontoStimme::Wahl{"eleven", "v1", "Emma"}, std::nullopt)));
    EXPECT_FALSE(nurServer(stimme(std::nullopt, std::nullopt)));
    const auto zeile = stimmZeile(stimme(KontoStimme::Wahl{"klon", "azure:x", "Lenz"}, std::nullopt));
    EXPECT_TRUE(zeile.klon);
    EXPECT_TRUE(zeile.nurOnline);
}

TEST(KontoTexte, GlossaryCounts)
{
    EXPECT_EQ(glossarAnzahl(std::nullopt), "\u2013");
    EXPECT_EQ(glossarAnzahl(0), "0");
    EXPECT_EQ(glossarAnzahl(42), "42");
    EXPECT_FALSE(standardZeigen(std::nullopt));
    EXPECT_FALSE(standardZeigen(0));
    EXPECT_TRUE(standardZeigen(1));
}

TEST(KontoTexte, TheLoginViewCoversTheWindowOnlySignedOutAndWithoutALocalService)
{
    KontoStand stand;
    EXPECT_FALSE(anmeldenZeigen(std::nullopt, false));
    EXPECT_FALSE(anmeldenZeigen(stand, false)) << "while the first check runs the content stays";
    stand.zustand = KontoZustand::abgemeldet;
    EXPECT_TRUE(anmeldenZeigen(stand, false));
    EXPECT_FALSE(anmeldenZeigen(stand, true)) << "a running service is never covered";
    stand.zustand = KontoZustand::angemeldet;
    EXPECT_FALSE(anmeldenZeigen(stand, false));
}

TEST(KontoTexte, TheLoginButtonIsOffWhileAStepRuns)
{
    KontoStand stand;
    stand.zustand = KontoZustand::abgemeldet;
    EXPECT_EQ(anmeldung(stand), (Anmeldung{false, true, ""}));
    stand.arbeitet = true;
    EXPECT_EQ(anmeldung(stand), (Anmeldung{false, false, ""}));
    stand.browserURL = "https://konto.example/konto/app-anmelden?x";
    EXPECT_TRUE(anmeldung(stand).wartet);
    stand = {};
    stand.meldung = "Zu viele Anmeldeversuche. Bitte eine Minute warten.";
    EXPECT_EQ(anmeldung(stand).meldung, "Zu viele Anmeldeversuche. Bitte eine Minute warten.");
}

TEST(KontoTexte, TheBarsTitleFollowsTheKindOfNotice)
{
    EXPECT_FALSE(hinweis(std::nullopt).zeigen);
    const auto ueber = hinweis(SenderMeldung::uebernommen("Die Website sendet jetzt."));
    EXPECT_EQ(ueber, (Hinweis{true, "Übernommen von der Website", "Die Website sendet jetzt."}));
    const auto aktiv = hinweis(SenderMeldung::senderAktiv("Das iPad im Saal sendet."));
    EXPECT_EQ(aktiv, (Hinweis{true, "Ein anderes Gerät sendet gerade", "Das iPad im Saal sendet."}));
}

TEST(KontoTexte, TheLogosBarsScaleWithItsEdge)
{
    const auto klein = logoBalken(32);
    ASSERT_EQ(klein.size(), 3u);
    EXPECT_DOUBLE_EQ(klein[0].x, 7.7);
    EXPECT_DOUBLE_EQ(klein[0].x + klein[0].breite, 24.3);
    EXPECT_DOUBLE_EQ(klein[0].y, 9.7);
    EXPECT_DOUBLE_EQ(klein[0].y + klein[0].hoehe, 12.3);
    // Centre lines 11, 16 and 21 units below the top, each bar four units shorter.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(klein[i].y + klein[i].hoehe / 2, 11 + 5 * i, 1e-9);
    EXPECT_NEAR(klein[0].breite - klein[1].breite, 4, 1e-9);
    EXPECT_NEAR(klein[1].breite - klein[2].breite, 4, 1e-9);
    const auto gross = logoBalken(72);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(gross[i].x, klein[i].x * 2.25, 1e-9);
        EXPECT_NEAR(gross[i].breite, klein[i].breite * 2.25, 1e-9);
    }
    EXPECT_DOUBLE_EQ(logoRadius(32), 9);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
