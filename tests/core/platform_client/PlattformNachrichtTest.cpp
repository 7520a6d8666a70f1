#include "core/platform_client/PlattformNachricht.hpp"

#include <gtest/gtest.h>

#include "core/platform_client/PlattformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using N = PlattformNachricht;

N lies(std::string_view text) { return N::lesen(text); }

PlattformStatus statusOf(std::string_view text)
{
    auto n = lies(text);
    EXPECT_TRUE(n.ist<N::Status>()) << text;
    return n.ist<N::Status>() ? n.als<N::Status>()->status : PlattformStatus{};
}

// Messages as the platform sends them, one of every type, and what each becomes.
TEST(PlattformNachricht, RecordedMessagesOfEveryType)
{
    const double ende = *plattform::datum("2026-12-20T11:30:00Z");
    PlattformStatus status;
    status.laeuft = true;
    status.sprachen = {{"en", "English", "Rachel", 4}, {"fr", "Français", std::nullopt, 0}};
    status.hoererGesamt = 17;
    status.sprecherID = "sp_7";
    status.sprecherMoeglich = true;
    status.hinweise = {"Ton leise"};
    status.pegel = 0.42;
    status.zeitplan = ZeitplanInfo{"Gottesdienst", ende};
    status.plaetze = PlattformPlaetze{2, {"en"}, 1, {{"en", true, 4}, {"fr", false, 0}}, 3};
    status.tempo = TempoRegler{TempoRegler::Modus::manuell, TempoRegler::Grund::ruhig, true};

    const std::vector<std::pair<std::string, N>> table = {
        {R"({"type":"bereit","laufend":{"zustand":"laeuft"},"gemeinde":{"name":"St. Petri"},"dolmetscher":true})",
         {N::Bereit{true, true, "St. Petri"}}},
        {R"({"type":"status","zustand":"laeuft","sprachen":[{"code":"en","name":"English","stimme":"Rachel","tonHoerer":4},)"
         R"({"code":"fr","name":"Français"}],"hoererGesamt":17,"sprecher":{"id":"sp_7","moeglich":true},)"
         R"("hinweise":[{"text":"Ton leise"}],"pegel":0.42,"zeitplan":{"name":"Gottesdienst","ende":"2026-12-20T11:30:00Z"},)"
         R"("plaetze":{"max":2,"fest":["en"],"flex":1,"belegt":[{"code":"en","fest":true,"hoerer":4},{"code":"fr"}],"nurText":3},)"
         R"("tempo":{"modus":"manuell","grund":"ruhig","beschleunigen":true}})",
         {N::Status{status}}},
        {R"({"type":"satz","sprache":"en","text":"Grace be with you."})", {N::Satz{"en", "Grace be with you."}}},
        {R"({"type":"fehler","code":"zugang","nachricht":"Token ungültig"})", {N::Fehler{"zugang", "Token ungültig"}}},
        {R"({"type":"uebernommen","nachricht":"Übernommen von Empore"})", {N::Uebernommen{"Übernommen von Empore"}}},
        {R"({"type":"waechter","art":"stille","text":"Seit 30 s kein Ton"})",
         {N::Waechter{"stille", "Seit 30 s kein Ton"}}},
        {R"({"type":"zeitplan","art":"ende_bald","ende":"2026-12-20T11:30:00Z","endeUhrzeit":"11:30","text":"Noch 10 Minuten","verlaengern":[15,30]})",
         {N::Zeitplan{{"ende_bald", ende, "11:30", "Noch 10 Minuten", {15, 30}}}}},
        {R"({"type":"pong"})", {N::Pong{}}},
        {R"({"type":"neu","x":1})", {N::Unbekannt{}}},
    };
    for (const auto& [bytes, expected] : table) EXPECT_EQ(lies(bytes), expected) << bytes;
}

TEST(PlattformNachricht, WhatIsNoMessageIsUnknown)
{
    for (std::string_view bytes : {"", "[]", "null", "\"status\"", "{", R"({"typ":"status"})", R"({"type":"Status"})",
                                   R"({"type":7})", "{\"type\":\"pong\"} x"})
        EXPECT_TRUE(lies(bytes).ist<N::Unbekannt>()) << bytes;
}

TEST(PlattformNachricht, BereitDefaults)
{
    EXPECT_EQ(lies(R"({"type":"bereit"})"), (N{N::Bereit{false, false, std::nullopt}}));
    EXPECT_EQ(lies(R"({"type":"bereit","laufend":{"zustand":"pause"},"gemeinde":{}})"), N{N::Bereit{}});
    EXPECT_EQ(lies(R"({"type":"bereit","dolmetscher":"ja"})"), N{N::Bereit{}});
}

TEST(PlattformNachricht, StatusDefaults)
{
    EXPECT_EQ(statusOf(R"({"type":"status"})"), PlattformStatus{});
    const auto s = statusOf(R"({"type":"status"})");
    EXPECT_FALSE(s.laeuft);
    EXPECT_EQ(s.sprecherID, "auto");
    EXPECT_FALSE(s.sprecherMoeglich);
    EXPECT_EQ(s.pegel, 0);
    EXPECT_FALSE(s.zeitplan || s.plaetze || s.tempo);
}

TEST(PlattformNachricht, StatusLanguages)
{
    auto s = statusOf(R"({"type":"status","sprachen":[{"name":"ohne"},{"code":"de"},{"code":"en","tonHoerer":2.5}]})");
    ASSERT_EQ(s.sprachen.size(), 2u);
    EXPECT_EQ(s.sprachen[0], (PlattformStatus::Sprache{"de", "de", std::nullopt, 0}));
    EXPECT_EQ(s.sprachen[1].tonHoerer, 0);
    EXPECT_TRUE(statusOf(R"({"type":"status","sprachen":[{"code":"de"},"en"]})").sprachen.empty());
    EXPECT_TRUE(statusOf(R"({"type":"status","hinweise":[{"text":"a"},1]})").hinweise.empty());
    EXPECT_EQ(statusOf(R"({"type":"status","hinweise":[{"text":"a"},{"x":1}]})").hinweise,
              std::vector<std::string>{"a"});
    EXPECT_EQ(statusOf(R"({"type":"status","hoererGesamt":3.5})").hoererGesamt, 0);
}

TEST(PlattformNachricht, StatusSpeaker)
{
    auto s = statusOf(R"({"type":"status","sprecher":{"moeglich":true}})");
    EXPECT_EQ(s.sprecherID, "auto");
    EXPECT_TRUE(s.sprecherMoeglich);
}

TEST(PlattformNachricht, StatusScheduleDates)
{
    const double instant = *plattform::datum("2026-12-20T10:00:00Z");
    const std::vector<std::pair<std::string, std::optional<double>>> table = {
        {"2026-12-20T10:00:00Z", instant},       {"2026-12-20T10:00:00.250Z", instant + 0.25},
        {"2026-12-20T11:00:00+01:00", instant},  {"2026-12-20T09:30:00-00:30", instant},
        {"2026-12-20 10:00:00Z", std::nullopt},  {"2026-12-20T10:00:00", std::nullopt},
        {"2026-12-20T10:00:00.Z", std::nullopt},
    };
    for (const auto& [text, expected] : table) {
        auto s = statusOf(R"({"type":"status","zeitplan":{"name":"GD","ende":")" + text + R"("}})");
        ASSERT_TRUE(s.zeitplan) << text;
        EXPECT_EQ(s.zeitplan->name, "GD");
        EXPECT_EQ(s.zeitplan->ende, expected) << text;
    }
    EXPECT_EQ(statusOf(R"({"type":"status","zeitplan":{}})").zeitplan, (ZeitplanInfo{"", std::nullopt}));
}

TEST(PlattformNachricht, Seats)
{
    EXPECT_FALSE(statusOf(R"({"type":"status","plaetze":{"belegt":[{"code":"de"}]}})").plaetze);
    EXPECT_EQ(statusOf(R"({"type":"status","plaetze":{"max":2.9}})").plaetze->max, 2);
    EXPECT_EQ(statusOf(R"({"type":"status","plaetze":{"max":true}})").plaetze->max, 1);
    auto p = statusOf(R"({"type":"status","plaetze":{"max":2,"belegt":[{"code":"de","fest":true,"hoerer":0},)"
                      R"({"code":"en","fest":true,"hoerer":3},{"code":"fr","fest":false,"hoerer":0},{"fest":true}]}})")
                 .plaetze;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->belegt.size(), 3u);
    EXPECT_EQ(p->tonSprachen(), (std::vector<std::string>{"en", "fr"}));
    EXPECT_TRUE(p->alleBelegt());
    p->max = 0;
    EXPECT_FALSE(p->alleBelegt());
    p->max = -1;
    EXPECT_FALSE(p->alleBelegt());
    p->max = 3;
    EXPECT_FALSE(p->alleBelegt());
}

TEST(PlattformNachricht, Tempo)
{
    EXPECT_FALSE(
        statusOf(R"({"type":"status","tempo":{"modus":"auto","grund":"schnell","beschleunigen":true}})").tempo);
    EXPECT_FALSE(statusOf(R"({"type":"status","tempo":{"modus":"auto","grund":"normal"}})").tempo);
    EXPECT_FALSE(statusOf(R"({"type":"status","tempo":"auto"})").tempo);
    EXPECT_EQ(statusOf(R"({"type":"status","tempo":{"modus":"manuell","grund":"zuegig","beschleunigen":false}})").tempo,
              (TempoRegler{TempoRegler::Modus::manuell, TempoRegler::Grund::zuegig, false}));
    const JSON stored = JSON::parse(R"({"modus":"auto","grund":"ruhig","beschleunigen":true})");
    EXPECT_EQ(TempoRegler::lesen(&stored), (TempoRegler{TempoRegler::Modus::auto_, TempoRegler::Grund::ruhig, true}));
    EXPECT_FALSE(TempoRegler::lesen(nullptr));
    EXPECT_EQ(tempoGrundFromString("zuegig"), TempoRegler::Grund::zuegig);
    EXPECT_FALSE(tempoModusFromString("Auto"));
}

TEST(PlattformNachricht, AnErrorTextIsCutToWhatAStatusLineShows)
{
    const std::string lang(1024 * 1024, 'x');
    const auto fehler = lies(R"({"type":"fehler","code":")" + lang + R"(","nachricht":"ä)" + lang + R"("})");
    ASSERT_TRUE(fehler.ist<N::Fehler>());
    const auto& f = *fehler.als<N::Fehler>();
    EXPECT_EQ(f.nachricht, "ä" + std::string(PlattformNachricht::textGrenze - 2, 'x') + "…");
    EXPECT_EQ(f.code.size(), PlattformNachricht::codeGrenze);
    const auto uebernommen = lies(R"({"type":"uebernommen","nachricht":")" + lang + R"("})");
    ASSERT_TRUE(uebernommen.ist<N::Uebernommen>());
    EXPECT_EQ(uebernommen.als<N::Uebernommen>()->nachricht.size(), PlattformNachricht::textGrenze - 1 + 3);
    // A short text stays as it came.
    EXPECT_EQ(lies(R"({"type":"fehler","code":"zugang","nachricht":"Token ungültig"})"),
              (N{N::Fehler{"zugang", "Token ungültig"}}));
}

TEST(PlattformNachricht, SentenceErrorTakeoverWatchdog)
{
    EXPECT_TRUE(lies(R"({"type":"satz","sprache":"en"})").ist<N::Unbekannt>());
    EXPECT_TRUE(lies(R"({"type":"satz","text":"x"})").ist<N::Unbekannt>());
    EXPECT_EQ(lies(R"({"type":"fehler"})"), (N{N::Fehler{"fehler", "Fehler auf der Plattform."}}));
    EXPECT_EQ(lies(R"({"type":"uebernommen"})"),
              N{N::Uebernommen{"Die Übersetzung wurde auf einem anderen Gerät übernommen."}});
    EXPECT_TRUE(lies(R"({"type":"waechter","art":"x","text":""})").ist<N::Unbekannt>());
    EXPECT_EQ(lies(R"({"type":"waechter","text":"t"})"), (N{N::Waechter{"", "t"}}));
}

TEST(PlattformNachricht, ScheduleNotice)
{
    EXPECT_TRUE(lies(R"({"type":"zeitplan","text":"x"})").ist<N::Unbekannt>());
    auto n = lies(R"({"type":"zeitplan","art":"verlaengert","verlaengern":[15,30,45,"15",30.7,true]})");
    ASSERT_TRUE(n.ist<N::Zeitplan>());
    EXPECT_EQ(n.als<N::Zeitplan>()->meldung.verlaengern, (std::vector<std::int64_t>{15, 30, 30}));
    EXPECT_FALSE(n.als<N::Zeitplan>()->meldung.ende);
    EXPECT_TRUE(lies(R"({"type":"zeitplan","art":"a","verlaengern":{"a":15}})")
                    .als<N::Zeitplan>()
                    ->meldung.verlaengern.empty());
}

TEST(PlattformNachricht, PongWithExtraKeys) { EXPECT_TRUE(lies(R"({"type":"pong","t":5,"x":[1]})").ist<N::Pong>()); }

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
