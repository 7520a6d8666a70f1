/*
 * Feeds small playback bodies to the reader in PlaybackStand and checks the record, the warnings
 * and the error kinds that come out. Most tests build a JSON value, which gelesen turns into text
 * and parses with one fixed clock value, so the text reader is exercised and not just the tree.
 * Flawed details must cost a field or an entry and usually leave a warning, while a body that is
 * no object or has neither list must throw. The last test sends a read record through its
 * canonical JSON form and back. The tests share no mutable state, so their order does not matter.
 */
#include "core/coupling/PlaybackStand.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Stand = PlaybackStand;
// Fixed receipt time in Unix seconds, so that empfangen can be compared exactly. It lies 100 s
// after the 1700000000 used as the sender's time further down.
constexpr double now = 1'700'000'100;

Stand::Gelesen gelesen(const JSON& body) { return Stand::parse(body.dump(), now); }

// Turns the thrown error into a value that can be compared; nullopt means the body was accepted.
// Other exception types pass through and fail the test.
std::optional<Stand::Fehler::Art> fehlerVon(std::string_view body)
{
    try {
        Stand::parse(body, now);
    } catch (const Stand::Fehler& e) {
        return e.art();
    }
    return std::nullopt;
}

// Compares the whole warning text, so a change in wording, dash or quotation marks in the reader
// breaks the tests that use it.
bool hat(const std::vector<std::string>& warnungen, const std::string& text)
{
    return std::find(warnungen.begin(), warnungen.end(), text) != warnungen.end();
}

TEST(PlaybackStand, RefusesWhatIsNoObjectOrHoldsNeitherList)
{
    for (const char* body : {"kein json", "[]", "\"text\"", "42"})
        EXPECT_EQ(fehlerVon(body), Stand::Fehler::Art::keinObjekt) << body;
    // Keys of the wrong type count as absent: a number for lieder and a string for setlists give
    // the same error as an empty object.
    for (const char* body : {"{}", R"({"lieder": 1, "setlists": "x"})"})
        EXPECT_EQ(fehlerVon(body), Stand::Fehler::Art::leer) << body;
    EXPECT_STREQ(Stand::Fehler(Stand::Fehler::Art::leer).what(),
                 "setlists oder lieder fehlt (mindestens eins von beiden)");
}

TEST(PlaybackStand, EmptySongListIsAnEmptyState)
{
    // A list that is present but empty is enough to be accepted. No source is sent here, so quelle
    // shows its default.
    const auto r = gelesen(JSON{{"lieder", JSON::array()}});
    EXPECT_TRUE(r.warnungen.empty());
    EXPECT_EQ(r.stand.quelle, "multitracks-playback");
    EXPECT_EQ(r.stand.empfangen, now);
    EXPECT_TRUE(r.stand.lieder.empty() && r.stand.setlists.empty());
}

TEST(PlaybackStand, SongIdsFromTitlesAndSkippedSongs)
{
    // Three songs, each lacking something: without an id the lower-cased title makes one, without
    // a title a placeholder steps in, and without both the song is dropped. Hence two songs from
    // three elements.
    const auto r = gelesen(JSON{{"lieder", {{{"titel", "Morgenlicht"}}, {{"id", "a"}}, JSON::object()}}});
    ASSERT_EQ(r.stand.lieder.size(), 2u);
    EXPECT_EQ(r.stand.lieder[0].id, "titel:morgenlicht");
    EXPECT_EQ(r.stand.lieder[1].titel, "Ohne Titel");
    EXPECT_EQ(r.warnungen, (std::vector<std::string>{"lieder[0] ohne id – Titel als Kennung", "Lied a ohne titel",
                                                     "lieder[2] ohne id und titel – übersprungen"}));
}

TEST(PlaybackStand, DuplicateSongsAndTheSongLimit)
{
    JSON lieder = JSON::array();
    for (int i = 0; i < 3001; ++i) lieder.push_back({{"id", "l" + std::to_string(i)}, {"titel", "T"}});
    // Both inserts go to the front, so the list ends up as 42, l5 "zuerst", l0 to l3000. That is
    // 3003 elements but 3001 distinct songs. A result of exactly 3000 shows that the number and
    // the duplicate do not use up the limit.
    lieder.insert(lieder.begin(), JSON{{"id", "l5"}, {"titel", "zuerst"}});
    lieder.insert(lieder.begin(), JSON(42));
    const auto r = gelesen(JSON{{"lieder", lieder}});
    EXPECT_EQ(r.stand.lieder.size(), 3000u);
    EXPECT_EQ(r.stand.lieder[0].titel, "zuerst");
    EXPECT_TRUE(hat(r.warnungen, "lieder[0] ist kein Objekt"));
    EXPECT_TRUE(hat(r.warnungen, "Lied l5 doppelt – nur das erste gilt"));
    EXPECT_TRUE(hat(r.warnungen, "mehr als 3000 Lieder – Rest ignoriert"));

    // Exactly 3000 songs must pass silently; the warning belongs to the first song beyond the
    // limit.
    JSON genau = JSON::array();
    for (int i = 0; i < 3000; ++i) genau.push_back({{"id", "l" + std::to_string(i)}, {"titel", "T"}});
    EXPECT_TRUE(gelesen(JSON{{"lieder", genau}}).warnungen.empty());
}

TEST(PlaybackStand, TempoAndTimeSignatureReadings)
{
    struct Case {
        JSON bpm;
        std::optional<double> expected;
    };
    // Covers both ends of the range, a decimal comma in text and rounding to two places (98.765
    // becomes 98.77). An explicit null warns, whereas the songs without any bpm key above do not.
    for (const auto& c : std::vector<Case>{{19.99, std::nullopt},
                                           {true, std::nullopt},
                                           {nullptr, std::nullopt},
                                           {"120,5", 120.5},
                                           {98.765, 98.77},
                                           {400, 400.0}}) {
        const auto r = gelesen(JSON{{"lieder", {{{"id", "x"}, {"titel", "T"}, {"bpm", c.bpm}}}}});
        EXPECT_EQ(r.stand.lieder[0].bpm, c.expected) << c.bpm.dump();
        EXPECT_EQ(hat(r.warnungen, "Lied x: bpm außerhalb 20–400"), !c.expected.has_value()) << c.bpm.dump();
    }
    struct Takt {
        JSON value;
        std::optional<std::string> expected;
    };
    // Blanks are removed and the object form is joined to text. Refused are a denominator of 3, a
    // numerator of 0 or 33, and a third part.
    for (const auto& c : std::vector<Takt>{{"6/8", "6/8"},
                                           {" 4 / 4 ", "4/4"},
                                           {JSON{{"zaehler", 7}, {"nenner", 8}}, "7/8"},
                                           {"4/3", std::nullopt},
                                           {"0/4", std::nullopt},
                                           {"33/4", std::nullopt},
                                           {"4/4/4", std::nullopt}}) {
        const auto r = gelesen(JSON{{"lieder", {{{"id", "x"}, {"titel", "T"}, {"taktart", c.value}}}}});
        EXPECT_EQ(r.stand.lieder[0].taktart, c.expected) << c.value.dump();
        EXPECT_EQ(hat(r.warnungen, "Lied x: taktart nicht lesbar"), !c.expected.has_value());
    }
}

TEST(PlaybackStand, StateTimeAndRevision)
{
    auto stand = [](JSON v) { return gelesen(JSON{{"lieder", JSON::array()}, {"stand", v}}); };
    // A value this large is taken as milliseconds and divided by 1000. The offset form below is
    // 23:13:20 minus one hour, thus the same instant plus a quarter second.
    EXPECT_EQ(stand(1700000000000.0).stand.stand, 1700000000.0);
    EXPECT_EQ(stand("2023-11-14T22:13:20Z").stand.stand, 1700000000.0);
    EXPECT_DOUBLE_EQ(*stand("2023-11-14T23:13:20.250+01:00").stand.stand, 1700000000.25);
    for (JSON bad : {JSON(0), JSON(-5), JSON("gestern")}) {
        const auto r = stand(bad);
        EXPECT_FALSE(r.stand.stand);
        EXPECT_TRUE(hat(r.warnungen, "stand nicht lesbar (Unix-Sekunden oder ISO-8601)")) << bad.dump();
    }
    // A fractional revision is dropped without a warning, unlike an unreadable stand; a whole
    // number in text is accepted.
    const auto halb = gelesen(JSON{{"lieder", JSON::array()}, {"revision", 7.5}});
    EXPECT_FALSE(halb.stand.revision);
    EXPECT_TRUE(halb.warnungen.empty());
    EXPECT_EQ(gelesen(JSON{{"lieder", JSON::array()}, {"revision", "42"}}).stand.revision, 42);
}

TEST(PlaybackStand, SetlistsEntriesAndTheActiveSetlist)
{
    // The first setlist has five entries, of which the blank, the boolean and the array name no
    // song. "fehlt" is a usable name that is missing from lieder, so it stays as an entry and only
    // earns a warning.
    const JSON body{{"lieder", {{{"id", "a"}, {"titel", "A"}}}},
                    {"setlists",
                     {{{"name", "Morgen"}, {"lieder", {"a", "  ", true, JSON::array(), "fehlt"}}},
                      {{"id", "s2"}, {"eintraege", {{{"id", "a"}, {"arrangement", "x"}, {"bpm", 500}}}}}}},
                    {"aktiveSetlist", "keine"}};
    const auto r = gelesen(body);
    ASSERT_EQ(r.stand.setlists.size(), 2u);
    EXPECT_EQ(r.stand.setlists[0].id, "setlist-1");
    EXPECT_EQ(r.stand.setlists[0].eintraege.size(), 2u);
    EXPECT_EQ(r.stand.setlists[1].name, "Setlist 2");
    EXPECT_EQ(r.stand.setlists[1].eintraege[0].arrangement, "x");
    EXPECT_FALSE(r.stand.setlists[1].eintraege[0].bpm);
    EXPECT_EQ(r.stand.aktiveSetlist, "keine");
    // Comparing the full list also fixes the order of the warnings and proves that the bpm of 500
    // vanished silently. Setlists are counted from 0 in the text, entries from 1.
    EXPECT_EQ(r.warnungen,
              (std::vector<std::string>{
                  "setlists[0] ohne id – setlist-1 vergeben", "Setlist setlist-1: Eintrag 2 ohne Lied",
                  "Setlist setlist-1: Eintrag 3 ohne Lied", "Setlist setlist-1: Eintrag 4 ohne Lied",
                  "Setlist setlist-1: Lied fehlt fehlt in lieder", "aktiveSetlist keine nicht in setlists"}));
    // Without a song list no entry is checked against it.
    EXPECT_TRUE(gelesen(JSON{{"setlists", {{{"id", "s"}, {"lieder", {"x"}}}}}}).warnungen.empty());
}

TEST(PlaybackStand, PartsTemposAndCues)
{
    // 1 + 1 + 248 = 250 parts and 1 + 59 = 60 arrangements, to be cut to 200 and 50.
    JSON teile = JSON::array();
    teile.push_back({{"kurz", "C1"}});
    teile.push_back({{"name", "Vers"}, {"startTakt", 0}});
    for (int i = 0; i < 248; ++i) teile.push_back({{"name", "T"}});
    JSON arrangements = JSON::array();
    arrangements.push_back({{"teile", teile}});
    for (int i = 0; i < 59; ++i) arrangements.push_back(JSON::object());
    const JSON body{{"lieder",
                     {{{"id", "x"},
                       {"titel", "T"},
                       {"arrangements", arrangements},
                       {"tempos", {{{"takt", 1}, {"sek", 2}}, {{"takt", 5}, {"bpm", 90}}}},
                       {"cues",
                        {{{"art", "AUTOMATION"}, {"kanal", 0}, {"wert", 16383}},
                         {{"art", "program"}, {"kanal", "3"}, {"wert", 16384}},
                         {{"kanal", 3.5}, {"nummer", 17}}}}}}}};
    const auto r = gelesen(body);
    const auto& lied = r.stand.lieder.at(0);
    ASSERT_EQ(lied.arrangements.size(), 50u);
    EXPECT_EQ(lied.arrangements[0].id, "arr-1");
    EXPECT_EQ(lied.arrangements[1].name, "Arrangement 2");
    const auto& parts = lied.arrangements[0].teile;
    EXPECT_EQ(parts.size(), 200u);
    EXPECT_EQ(parts[0].name, "C1");
    EXPECT_EQ(parts[0].kurz, "C1");
    EXPECT_FALSE(parts[1].startTakt);
    EXPECT_TRUE(hat(r.warnungen, "Lied x: mehr als 200 Teile – Rest ignoriert"));
    EXPECT_TRUE(hat(r.warnungen, "Lied x: startTakt < 1 bei „Vers“"));
    // The tempo at takt 1 has no bpm and is left out, so index 0 is the one from takt 5.
    ASSERT_EQ(lied.tempos.size(), 1u);
    EXPECT_EQ(lied.tempos[0].bpm, 90.0);
    ASSERT_EQ(lied.cues.size(), 3u);
    // The kind is lower-cased before it is matched; "program" and a missing kind both become midi.
    // Channel 0 and 3.5 are dropped, and 16383 is the highest value kept.
    EXPECT_EQ(lied.cues[0].art, "automation");
    EXPECT_FALSE(lied.cues[0].kanal);
    EXPECT_EQ(lied.cues[0].wert, 16383);
    EXPECT_EQ(lied.cues[1].art, "midi");
    EXPECT_EQ(lied.cues[1].kanal, 3);
    EXPECT_FALSE(lied.cues[1].wert);
    EXPECT_EQ(lied.cues[2].art, "midi");
    EXPECT_FALSE(lied.cues[2].kanal);
}

TEST(PlaybackStand, CurrentPositionNeverFails)
{
    // Takes a JSON value directly and returns no warnings. A tempo of 400 is refused here although
    // a song may have it, and the number 17 becomes text.
    const auto a = Stand::parseAktuell(JSON{{"bpm", 400}, {"takt", -1}, {"laeuft", "ja"}, {"lied", 17}});
    EXPECT_FALSE(a.bpm);
    EXPECT_FALSE(a.takt);
    EXPECT_FALSE(a.laeuft);
    EXPECT_EQ(a.lied, "17");
    EXPECT_EQ(Stand::parseAktuell(JSON::object()), Stand::Aktuell{});
}

TEST(PlaybackStand, CanonicalFormRoundTripsAndNeedsItsRequiredKeys)
{
    const auto r = gelesen(JSON{{"lieder", {{{"id", "a"}, {"titel", "A"}, {"bpm", 72.5}}}},
                                {"aktuell", {{"lied", "a"}, {"laeuft", true}}},
                                {"revision", 3}});
    const JSON encoded = r.stand;
    EXPECT_FALSE(encoded.contains("version"));
    EXPECT_EQ(encoded.get<Stand>(), r.stand);
    JSON ohne = encoded;
    // The canonical form is stricter than the reader for incoming bodies: a missing empfangen
    // throws instead of being filled in.
    ohne.erase("empfangen");
    EXPECT_THROW(ohne.get<Stand>(), std::exception);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
