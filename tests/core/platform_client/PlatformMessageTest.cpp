/*
 * Feeds raw text through PlatformMessage::read and compares the typed variant that comes back with
 * a value built by hand. The cases mark three different losses: text that makes the whole message
 * Unknown, a bad element or field that costs a list or an entry, and a missing field that falls
 * back to a default. Cases about single status fields go through statusOf, which unwraps the
 * Status alternative, while the others look at the variant itself. The tests share no state and
 * can run in any order.
 */
#include "core/platform_client/PlatformMessage.hpp"

#include <gtest/gtest.h>

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using N = PlatformMessage;

N lies(std::string_view text) { return N::read(text); }

PlatformStatus statusOf(std::string_view text)
{
    // The expectation does not end the test. For another alternative the caller gets a default
    // status, so its own checks go on without a pointer to a Status that is not there.
    auto n = lies(text);
    EXPECT_TRUE(n.is<N::Status>()) << text;
    return n.is<N::Status>() ? n.as<N::Status>()->status : PlatformStatus{};
}

// Messages as the platform sends them, one of every type, and what each becomes.
TEST(PlatformMessage, RecordedMessagesOfEveryType)
{
    const double end = *platform::datum("2026-12-20T11:30:00Z");
    PlatformStatus status;
    status.running = true;
    // "fr" comes without "stimme" and "tonHoerer" in the JSON below, hence no voice and a count of
    // 0 here.
    status.languages = {{"en", "English", "Rachel", 4}, {"fr", "Français", std::nullopt, 0}};
    status.listenerTotal = 17;
    status.speakerID = "sp_7";
    status.speakerPossible = true;
    status.hints = {"Ton leise"};
    status.level = 0.42;
    status.schedule = ScheduleInfo{"Gottesdienst", end};
    // The seat taken by "fr" carries just its code, so it is expected as not fixed and with 0
    // listeners.
    status.seats = PlatformSeats{2, {"en"}, 1, {{"en", true, 4}, {"fr", false, 0}}, 3};
    status.tempo = TempoSetting{TempoSetting::Mode::manual, TempoSetting::BaseTempo::quiet, true};

    const std::vector<std::pair<std::string, N>> table = {
        {R"({"type":"bereit","laufend":{"zustand":"laeuft"},"gemeinde":{"name":"St. Petri"},"dolmetscher":true})",
         {N::Ready{true, true, "St. Petri"}}},
        {R"({"type":"status","zustand":"laeuft","sprachen":[{"code":"en","name":"English","stimme":"Rachel","tonHoerer":4},)"
         R"({"code":"fr","name":"Français"}],"hoererGesamt":17,"sprecher":{"id":"sp_7","moeglich":true},)"
         R"("hinweise":[{"text":"Ton leise"}],"pegel":0.42,"zeitplan":{"name":"Gottesdienst","ende":"2026-12-20T11:30:00Z"},)"
         R"("plaetze":{"max":2,"fest":["en"],"flex":1,"belegt":[{"code":"en","fest":true,"hoerer":4},{"code":"fr"}],"nurText":3},)"
         R"("tempo":{"modus":"manuell","grund":"ruhig","beschleunigen":true}})",
         {N::Status{status}}},
        {R"({"type":"satz","sprache":"en","text":"Grace be with you."})", {N::Sentence{"en", "Grace be with you."}}},
        {R"({"type":"fehler","code":"zugang","nachricht":"Token ungültig"})", {N::Error{"zugang", "Token ungültig"}}},
        {R"({"type":"uebernommen","nachricht":"Übernommen von Empore"})", {N::TakenOver{"Übernommen von Empore"}}},
        {R"({"type":"waechter","art":"stille","text":"Seit 30 s kein Ton"})",
         {N::Watchdog{"stille", "Seit 30 s kein Ton"}}},
        {R"({"type":"zeitplan","art":"ende_bald","ende":"2026-12-20T11:30:00Z","endeUhrzeit":"11:30","text":"Noch 10 Minuten","verlaengern":[15,30]})",
         {N::Schedule{{"ende_bald", end, "11:30", "Noch 10 Minuten", {15, 30}}}}},
        {R"({"type":"pong"})", {N::Pong{}}},
        {R"({"type":"neu","x":1})", {N::Unknown{}}},
    };
    // Comparing whole variants checks the alternative and its fields in one go, so a field that is
    // read wrongly fails even if the type is right.
    for (const auto& [bytes, expected] : table) EXPECT_EQ(lies(bytes), expected) << bytes;
}

TEST(PlatformMessage, WhatIsNoMessageIsUnknown)
{
    // Keys and type names are matched exactly, as "typ" and "Status" show. A type that is a number
    // and bytes after a complete object also make the whole text Unknown.
    for (std::string_view bytes : {"", "[]", "null", "\"status\"", "{", R"({"typ":"status"})", R"({"type":"Status"})",
                                   R"({"type":7})", "{\"type\":\"pong\"} x"})
        EXPECT_TRUE(lies(bytes).is<N::Unknown>()) << bytes;
}

TEST(PlatformMessage, ReadyDefaults)
{
    // The outer parentheses keep the commas of the braced value from splitting the macro's
    // arguments.
    EXPECT_EQ(lies(R"({"type":"bereit"})"), (N{N::Ready{false, false, std::nullopt}}));
    // A "laufend" object alone does not mean a broadcast runs: its "zustand" of "pause" still
    // reads as false. An empty "gemeinde" leaves the name absent.
    EXPECT_EQ(lies(R"({"type":"bereit","laufend":{"zustand":"pause"},"gemeinde":{}})"), N{N::Ready{}});
    EXPECT_EQ(lies(R"({"type":"bereit","dolmetscher":"ja"})"), N{N::Ready{}});
}

TEST(PlatformMessage, StatusDefaults)
{
    EXPECT_EQ(statusOf(R"({"type":"status"})"), PlatformStatus{});
    // Equality with PlatformStatus{} would hold for whatever defaults the struct has, so the
    // values themselves are pinned here, such as the speaker "auto".
    const auto s = statusOf(R"({"type":"status"})");
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.speakerID, "auto");
    EXPECT_FALSE(s.speakerPossible);
    EXPECT_EQ(s.level, 0);
    EXPECT_FALSE(s.schedule || s.seats || s.tempo);
}

TEST(PlatformMessage, StatusLanguages)
{
    // Three entries go in and two come out: the one without a code is skipped. "de" takes its code
    // as its name, and 2.5 listeners is no whole number and counts as 0.
    auto s = statusOf(R"({"type":"status","sprachen":[{"name":"ohne"},{"code":"de"},{"code":"en","tonHoerer":2.5}]})");
    ASSERT_EQ(s.languages.size(), 2u);
    EXPECT_EQ(s.languages[0], (PlatformStatus::Language{"de", "de", std::nullopt, 0}));
    EXPECT_EQ(s.languages[1].audioListener, 0);
    // An element that is no object empties the whole list, although "de" beside it is fine. An
    // object that lacks its key, as in the second hints case, costs just itself.
    EXPECT_TRUE(statusOf(R"({"type":"status","sprachen":[{"code":"de"},"en"]})").languages.empty());
    EXPECT_TRUE(statusOf(R"({"type":"status","hinweise":[{"text":"a"},1]})").hints.empty());
    EXPECT_EQ(statusOf(R"({"type":"status","hinweise":[{"text":"a"},{"x":1}]})").hints, std::vector<std::string>{"a"});
    EXPECT_EQ(statusOf(R"({"type":"status","hoererGesamt":3.5})").listenerTotal, 0);
}

TEST(PlatformMessage, StatusSpeaker)
{
    auto s = statusOf(R"({"type":"status","sprecher":{"moeglich":true}})");
    EXPECT_EQ(s.speakerID, "auto");
    EXPECT_TRUE(s.speakerPossible);
}

TEST(PlatformMessage, StatusScheduleDates)
{
    const double instant = *platform::datum("2026-12-20T10:00:00Z");
    // 11:00 at +01:00 and 09:30 at -00:30 are both 10:00 UTC. A space for the "T", a missing zone
    // and a dot without digits each leave no date.
    const std::vector<std::pair<std::string, std::optional<double>>> table = {
        {"2026-12-20T10:00:00Z", instant},       {"2026-12-20T10:00:00.250Z", instant + 0.25},
        {"2026-12-20T11:00:00+01:00", instant},  {"2026-12-20T09:30:00-00:30", instant},
        {"2026-12-20 10:00:00Z", std::nullopt},  {"2026-12-20T10:00:00", std::nullopt},
        {"2026-12-20T10:00:00.Z", std::nullopt},
    };
    for (const auto& [text, expected] : table) {
        auto s = statusOf(R"({"type":"status","zeitplan":{"name":"GD","ende":")" + text + R"("}})");
        // An unreadable end must not take the schedule with it: the name stays and the end alone
        // is empty.
        ASSERT_TRUE(s.schedule) << text;
        EXPECT_EQ(s.schedule->name, "GD");
        EXPECT_EQ(s.schedule->end, expected) << text;
    }
    EXPECT_EQ(statusOf(R"({"type":"status","zeitplan":{}})").schedule, (ScheduleInfo{"", std::nullopt}));
}

TEST(PlatformMessage, Seats)
{
    EXPECT_FALSE(statusOf(R"({"type":"status","plaetze":{"belegt":[{"code":"de"}]}})").seats);
    // The seat limit is lenient where the listener total is not: 2.9 is cut to 2 and true counts
    // as 1, while a total of 3.5 becomes 0.
    EXPECT_EQ(statusOf(R"({"type":"status","plaetze":{"max":2.9}})").seats->max, 2);
    EXPECT_EQ(statusOf(R"({"type":"status","plaetze":{"max":true}})").seats->max, 1);
    // The last entry has no code and is dropped, which leaves three. "de" is fixed but has no
    // listener, so it is no audio language; "fr" has none either but is not fixed and stays.
    auto p = statusOf(R"({"type":"status","plaetze":{"max":2,"belegt":[{"code":"de","fest":true,"hoerer":0},)"
                      R"({"code":"en","fest":true,"hoerer":3},{"code":"fr","fest":false,"hoerer":0},{"fest":true}]}})")
                 .seats;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->taken.size(), 3u);
    EXPECT_EQ(p->audioLanguages(), (std::vector<std::string>{"en", "fr"}));
    // Two audio languages fill a limit of 2. At 3 the answer is false although three entries are
    // taken, so the languages with audio are counted, not the entries. Limits of 0 and -1 never
    // read as full.
    EXPECT_TRUE(p->allTaken());
    p->max = 0;
    EXPECT_FALSE(p->allTaken());
    p->max = -1;
    EXPECT_FALSE(p->allTaken());
    p->max = 3;
    EXPECT_FALSE(p->allTaken());
}

TEST(PlatformMessage, Tempo)
{
    // A tempo is read whole or not at all: an unknown "grund" or a missing "beschleunigen" drops
    // the setting instead of filling in a default.
    EXPECT_FALSE(
        statusOf(R"({"type":"status","tempo":{"modus":"auto","grund":"schnell","beschleunigen":true}})").tempo);
    EXPECT_FALSE(statusOf(R"({"type":"status","tempo":{"modus":"auto","grund":"normal"}})").tempo);
    EXPECT_FALSE(statusOf(R"({"type":"status","tempo":"auto"})").tempo);
    EXPECT_EQ(statusOf(R"({"type":"status","tempo":{"modus":"manuell","grund":"zuegig","beschleunigen":false}})").tempo,
              (TempoSetting{TempoSetting::Mode::manual, TempoSetting::BaseTempo::brisk, false}));
    const JSON stored = JSON::parse(R"({"modus":"auto","grund":"ruhig","beschleunigen":true})");
    EXPECT_EQ(TempoSetting::read(&stored),
              (TempoSetting{TempoSetting::Mode::auto_, TempoSetting::BaseTempo::quiet, true}));
    EXPECT_FALSE(TempoSetting::read(nullptr));
    EXPECT_EQ(baseTempoFromString("zuegig"), TempoSetting::BaseTempo::brisk);
    EXPECT_FALSE(tempoModeFromString("Auto"));
}

TEST(PlatformMessage, AnErrorTextIsCutToWhatAStatusLineShows)
{
    const std::string lang(1024 * 1024, 'x');
    const auto error = lies(R"({"type":"fehler","code":")" + lang + R"(","nachricht":"ä)" + lang + R"("})");
    ASSERT_TRUE(error.is<N::Error>());
    const auto& f = *error.as<N::Error>();
    // The limit counts characters, ellipsis included: one "ä", textLimit - 2 times "x" and one
    // "…". The "ä" takes two bytes but counts once.
    EXPECT_EQ(f.message, "ä" + std::string(PlatformMessage::textLimit - 2, 'x') + "…");
    // The code is cut without an ellipsis, which would push its size past codeLimit.
    EXPECT_EQ(f.code.size(), PlatformMessage::codeLimit);
    const auto adopted = lies(R"({"type":"uebernommen","nachricht":")" + lang + R"("})");
    ASSERT_TRUE(adopted.is<N::TakenOver>());
    // In bytes the cut text is longer than the limit, since "…" takes three bytes in UTF-8.
    EXPECT_EQ(adopted.as<N::TakenOver>()->message.size(), PlatformMessage::textLimit - 1 + 3);
    // A short text stays as it came.
    EXPECT_EQ(lies(R"({"type":"fehler","code":"zugang","nachricht":"Token ungültig"})"),
              (N{N::Error{"zugang", "Token ungültig"}}));
}

TEST(PlatformMessage, SentenceErrorTakeoverWatchdog)
{
    EXPECT_TRUE(lies(R"({"type":"satz","sprache":"en"})").is<N::Unknown>());
    EXPECT_TRUE(lies(R"({"type":"satz","text":"x"})").is<N::Unknown>());
    // An error without fields still gets a code and a text, so there is something to show.
    EXPECT_EQ(lies(R"({"type":"fehler"})"), (N{N::Error{"fehler", "Fehler auf der Plattform."}}));
    EXPECT_EQ(lies(R"({"type":"uebernommen"})"),
              N{N::TakenOver{"Die Übersetzung wurde auf einem anderen Gerät übernommen."}});
    // An empty watchdog text voids the message, whereas a missing "art" is kept as an empty
    // string.
    EXPECT_TRUE(lies(R"({"type":"waechter","art":"x","text":""})").is<N::Unknown>());
    EXPECT_EQ(lies(R"({"type":"waechter","text":"t"})"), (N{N::Watchdog{"", "t"}}));
}

TEST(PlatformMessage, ScheduleNotice)
{
    EXPECT_TRUE(lies(R"({"type":"zeitplan","text":"x"})").is<N::Unknown>());
    auto n = lies(R"({"type":"zeitplan","art":"verlaengert","verlaengern":[15,30,45,"15",30.7,true]})");
    ASSERT_TRUE(n.is<N::Schedule>());
    // 45, the string and true yield nothing, and 30.7 is cut to 30. Duplicates stay, so 30 appears
    // twice.
    EXPECT_EQ(n.as<N::Schedule>()->notice.extend, (std::vector<std::int64_t>{15, 30, 30}));
    EXPECT_FALSE(n.as<N::Schedule>()->notice.end);
    // An object in place of the list leaves no choices, but the notice itself survives.
    EXPECT_TRUE(
        lies(R"({"type":"zeitplan","art":"a","verlaengern":{"a":15}})").as<N::Schedule>()->notice.extend.empty());
}

TEST(PlatformMessage, PongWithExtraKeys) { EXPECT_TRUE(lies(R"({"type":"pong","t":5,"x":[1]})").is<N::Pong>()); }

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
