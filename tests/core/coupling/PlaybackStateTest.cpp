/*
 * Checks how PlaybackStatus is read from a sender's body and how it is written back as text. The
 * first tests use hand-made bodies with German keys and compare the record's fields, the exact
 * warnings and the error kinds. After them, PlaybackBodyGenerator produces random bodies that
 * serve two comparisons: the fast reader against the tree reader, and playbackStateText against
 * the dump of the value tree. Both comparisons treat the tree as the reference, so a change to one
 * path must be matched in the other. Seeds and receipt time are fixed, which keeps a failure
 * repeatable.
 */
#include "core/coupling/PlaybackState.hpp"

#include <random>

#include <gtest/gtest.h>

#include "core/coupling/PlaybackStateText.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Status = PlaybackStatus;
// Passed to the reader in place of a real clock, so that received has a known value and two
// readers given the same body can yield equal records.
constexpr double now = 1'700'000'100;

// Goes through text on purpose: parse takes characters, so number forms and escapes are read as
// they would be from a sender.
Status::ReadResult wasRead(const JSON& body) { return Status::parse(body.dump(), now); }

// Nullopt stands for an accepted body. Only the reader's own error type is caught; anything else
// ends the test as a failure.
std::optional<Status::Error::Kind> errorFrom(std::string_view body)
{
    try {
        Status::parse(body, now);
    } catch (const Status::Error& e) {
        return e.art();
    }
    return std::nullopt;
}

// Looks for one complete warning among others, for cases where the full list would be long or
// beside the point.
bool hat(const std::vector<std::string>& warnings, const std::string& text)
{
    return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
}

TEST(PlaybackStatusRead, RefusesWhatIsNoObjectOrHoldsNeitherList)
{
    // Valid JSON is not enough: an array, a string and a number are refused with the same kind as
    // text that does not parse.
    for (const char* body : {"kein json", "[]", "\"text\"", "42"})
        EXPECT_EQ(errorFrom(body), Status::Error::Kind::noObject) << body;
    // One of the two keys must hold an actual array. The second body has both keys with wrong
    // types and is treated like the empty one.
    for (const char* body : {"{}", R"({"lieder": 1, "setlists": "x"})"})
        EXPECT_EQ(errorFrom(body), Status::Error::Kind::leer) << body;
    EXPECT_STREQ(Status::Error(Status::Error::Kind::leer).what(),
                 "setlists oder lieder fehlt (mindestens eins von beiden)");
}

TEST(PlaybackStatusRead, EmptySongListIsAnEmptyState)
{
    // Distinguishes "no songs" from "no song list": the first is a valid state without warnings,
    // the second an error.
    const auto r = wasRead(JSON{{"lieder", JSON::array()}});
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.status.source, "multitracks-playback");
    EXPECT_EQ(r.status.received, now);
    EXPECT_TRUE(r.status.songs.empty() && r.status.setlists.empty());
}

TEST(PlaybackStatusRead, SongIdsFromTitlesAndSkippedSongs)
{
    // JSON::object() is spelled out because empty braces would become null, which is a different
    // case from an object without id and title.
    const auto r = wasRead(JSON{{"lieder", {{{"titel", "Morgenlicht"}}, {{"id", "a"}}, JSON::object()}}});
    ASSERT_EQ(r.status.songs.size(), 2u);
    EXPECT_EQ(r.status.songs[0].id, "titel:morgenlicht");
    EXPECT_EQ(r.status.songs[1].title, "Ohne Titel");
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"lieder[0] ohne id – Titel als Kennung", "Lied a ohne titel",
                                                    "lieder[2] ohne id und titel – übersprungen"}));
}

TEST(PlaybackStatusRead, DuplicateSongsAndTheSongLimit)
{
    JSON songs = JSON::array();
    for (int i = 0; i < 3001; ++i) songs.push_back({{"id", "l" + std::to_string(i)}, {"titel", "T"}});
    // After the two inserts the number 42 is at index 0 and the l5 titled "zuerst" at index 1. The
    // generated l5 comes later and loses, since the first song with an id wins.
    songs.insert(songs.begin(), JSON{{"id", "l5"}, {"titel", "zuerst"}});
    songs.insert(songs.begin(), JSON(42));
    const auto r = wasRead(JSON{{"lieder", songs}});
    // Of the 3001 distinct ids one is too many. Had the limit counted raw elements, 42 and the
    // second l5 would have taken two places and left 2998 songs.
    EXPECT_EQ(r.status.songs.size(), 3000u);
    EXPECT_EQ(r.status.songs[0].title, "zuerst");
    EXPECT_TRUE(hat(r.warnings, "lieder[0] ist kein Objekt"));
    EXPECT_TRUE(hat(r.warnings, "Lied l5 doppelt – nur das erste gilt"));
    EXPECT_TRUE(hat(r.warnings, "mehr als 3000 Lieder – Rest ignoriert"));

    // The boundary itself: 3000 songs fill the limit without exceeding it, so no warning may
    // appear.
    JSON exact = JSON::array();
    for (int i = 0; i < 3000; ++i) exact.push_back({{"id", "l" + std::to_string(i)}, {"titel", "T"}});
    EXPECT_TRUE(wasRead(JSON{{"lieder", exact}}).warnings.empty());
}

TEST(PlaybackStatusRead, TempoAndTimeSignatureReadings)
{
    struct Case {
        JSON bpm;
        std::optional<double> expected;
    };
    // 19.99 lies just under the lower bound and 400 exactly on the upper one, which is included.
    // True must not pass as the number 1.
    for (const auto& c : std::vector<Case>{{19.99, std::nullopt},
                                           {true, std::nullopt},
                                           {nullptr, std::nullopt},
                                           {"120,5", 120.5},
                                           {98.765, 98.77},
                                           {400, 400.0}}) {
        const auto r = wasRead(JSON{{"lieder", {{{"id", "x"}, {"titel", "T"}, {"bpm", c.bpm}}}}});
        EXPECT_EQ(r.status.songs[0].bpm, c.expected) << c.bpm.dump();
        // Ties warning and value together: the warning has to appear exactly when the tempo was
        // dropped, so neither a silent loss nor a needless warning passes.
        EXPECT_EQ(hat(r.warnings, "Lied x: bpm außerhalb 20–400"), !c.expected.has_value()) << c.bpm.dump();
    }
    struct TimeSignature {
        JSON value;
        std::optional<std::string> expected;
    };
    // The result is normalised text whatever the input form: " 4 / 4 " loses its blanks, and
    // zaehler 7 with nenner 8 becomes "7/8". A bad part drops the whole signature.
    for (const auto& c : std::vector<TimeSignature>{{"6/8", "6/8"},
                                                    {" 4 / 4 ", "4/4"},
                                                    {JSON{{"zaehler", 7}, {"nenner", 8}}, "7/8"},
                                                    {"4/3", std::nullopt},
                                                    {"0/4", std::nullopt},
                                                    {"33/4", std::nullopt},
                                                    {"4/4/4", std::nullopt}}) {
        const auto r = wasRead(JSON{{"lieder", {{{"id", "x"}, {"titel", "T"}, {"taktart", c.value}}}}});
        EXPECT_EQ(r.status.songs[0].taktart, c.expected) << c.value.dump();
        EXPECT_EQ(hat(r.warnings, "Lied x: taktart nicht lesbar"), !c.expected.has_value());
    }
}

TEST(PlaybackStatusRead, StateTimeAndRevision)
{
    // Sends only the time and an empty song list, the least the reader accepts, so that no other
    // warning can interfere.
    auto asOfRead = [](JSON v) { return wasRead(JSON{{"lieder", JSON::array()}, {"stand", v}}); };
    EXPECT_EQ(asOfRead(1700000000000.0).status.asOf, 1700000000.0);
    EXPECT_EQ(asOfRead("2023-11-14T22:13:20Z").status.asOf, 1700000000.0);
    // The offset is subtracted: 23:13:20.250 at +01:00 is 22:13:20.250 UTC. The fraction must
    // survive.
    EXPECT_DOUBLE_EQ(*asOfRead("2023-11-14T23:13:20.250+01:00").status.asOf, 1700000000.25);
    // Zero and negative numbers are refused like unreadable text; the record is still returned,
    // without asOf.
    for (JSON bad : {JSON(0), JSON(-5), JSON("gestern")}) {
        const auto r = asOfRead(bad);
        EXPECT_FALSE(r.status.asOf);
        EXPECT_TRUE(hat(r.warnings, "stand nicht lesbar (Unix-Sekunden oder ISO-8601)")) << bad.dump();
    }
    // 7.5 is not rounded to a revision but left out, and nothing is reported.
    const auto half = wasRead(JSON{{"lieder", JSON::array()}, {"revision", 7.5}});
    EXPECT_FALSE(half.status.revision);
    EXPECT_TRUE(half.warnings.empty());
    EXPECT_EQ(wasRead(JSON{{"lieder", JSON::array()}, {"revision", "42"}}).status.revision, 42);
}

TEST(PlaybackStatusRead, SetlistsEntriesAndTheActiveSetlist)
{
    // Shows both spellings of the entry list: lieder with bare song names and eintraege with
    // objects, in which id names the song.
    const JSON body{{"lieder", {{{"id", "a"}, {"titel", "A"}}}},
                    {"setlists",
                     {{{"name", "Morgen"}, {"lieder", {"a", "  ", true, JSON::array(), "fehlt"}}},
                      {{"id", "s2"}, {"eintraege", {{{"id", "a"}, {"arrangement", "x"}, {"bpm", 500}}}}}}},
                    {"aktiveSetlist", "keine"}};
    const auto r = wasRead(body);
    ASSERT_EQ(r.status.setlists.size(), 2u);
    EXPECT_EQ(r.status.setlists[0].id, "setlist-1");
    // "a" and "fehlt" remain. An unknown song is kept, so entries cannot be assumed to have a
    // match in songs.
    EXPECT_EQ(r.status.setlists[0].entries.size(), 2u);
    // The name comes from the position counted from 1, so the second setlist is "Setlist 2" even
    // though its id is s2.
    EXPECT_EQ(r.status.setlists[1].name, "Setlist 2");
    EXPECT_EQ(r.status.setlists[1].entries[0].arrangement, "x");
    EXPECT_FALSE(r.status.setlists[1].entries[0].bpm);
    // Kept as sent although no setlist has this id; whoever looks it up must expect to find
    // nothing.
    EXPECT_EQ(r.status.activeSetlist, "keine");
    // The order is part of the expectation: missing id, then unusable entries, then the unknown
    // song, then the active setlist.
    EXPECT_EQ(r.warnings,
              (std::vector<std::string>{
                  "setlists[0] ohne id – setlist-1 vergeben", "Setlist setlist-1: Eintrag 2 ohne Lied",
                  "Setlist setlist-1: Eintrag 3 ohne Lied", "Setlist setlist-1: Eintrag 4 ohne Lied",
                  "Setlist setlist-1: Lied fehlt fehlt in lieder", "aktiveSetlist keine nicht in setlists"}));
    // Without a song list no entry is checked against it.
    EXPECT_TRUE(wasRead(JSON{{"setlists", {{{"id", "s"}, {"lieder", {"x"}}}}}}).warnings.empty());
}

TEST(PlaybackStatusRead, PartsTemposAndCues)
{
    // Adds up to 250 parts, 50 more than are kept. The two special parts come first so that the
    // cut does not reach them.
    JSON partsJSON = JSON::array();
    partsJSON.push_back({{"kurz", "C1"}});
    partsJSON.push_back({{"name", "Vers"}, {"startTakt", 0}});
    for (int i = 0; i < 248; ++i) partsJSON.push_back({{"name", "T"}});
    JSON arrangements = JSON::array();
    arrangements.push_back({{"teile", partsJSON}});
    // Empty objects are valid arrangements; they receive their id and name from their position.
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
    const auto r = wasRead(body);
    const auto& song = r.status.songs.at(0);
    ASSERT_EQ(song.arrangements.size(), 50u);
    EXPECT_EQ(song.arrangements[0].id, "arr-1");
    EXPECT_EQ(song.arrangements[1].name, "Arrangement 2");
    const auto& parts = song.arrangements[0].parts;
    EXPECT_EQ(parts.size(), 200u);
    // The first part has only kurz, which fills in for the missing name.
    EXPECT_EQ(parts[0].name, "C1");
    EXPECT_EQ(parts[0].brief, "C1");
    // Bars count from 1, so a startTakt of 0 leaves startPacer empty while the part itself stays.
    EXPECT_FALSE(parts[1].startPacer);
    EXPECT_TRUE(hat(r.warnings, "Lied x: mehr als 200 Teile – Rest ignoriert"));
    EXPECT_TRUE(hat(r.warnings, "Lied x: startTakt < 1 bei „Vers“"));
    ASSERT_EQ(song.tempos.size(), 1u);
    EXPECT_EQ(song.tempos[0].bpm, 90.0);
    ASSERT_EQ(song.cues.size(), 3u);
    // The three cues cover a known kind in capitals, an unknown kind and no kind at all. None is
    // dropped: a bad channel or value empties that field only.
    EXPECT_EQ(song.cues[0].art, "automation");
    EXPECT_FALSE(song.cues[0].channel);
    EXPECT_EQ(song.cues[0].cueValue, 16383);
    EXPECT_EQ(song.cues[1].art, "midi");
    // A channel sent as the text "3" is read as a number, while 3.5 below is not rounded.
    EXPECT_EQ(song.cues[1].channel, 3);
    EXPECT_FALSE(song.cues[1].cueValue);
    EXPECT_EQ(song.cues[2].art, "midi");
    EXPECT_FALSE(song.cues[2].channel);
}

TEST(PlaybackStatusRead, CurrentPositionNeverFails)
{
    // Each field is judged alone, so four odd values cannot make the call fail. The text "ja" is
    // not a boolean and leaves running unset or false.
    const auto a = Status::parseCurrent(JSON{{"bpm", 400}, {"takt", -1}, {"laeuft", "ja"}, {"lied", 17}});
    EXPECT_FALSE(a.bpm);
    EXPECT_FALSE(a.pacer);
    EXPECT_FALSE(a.running);
    EXPECT_EQ(a.song, "17");
    // Nothing sent gives the same record as default construction; the two must stay equal when a
    // field gains a default.
    EXPECT_EQ(Status::parseCurrent(JSON::object()), Status::Current{});
}

TEST(PlaybackStatusRead, CanonicalFormRoundTripsAndNeedsItsRequiredKeys)
{
    const auto r = wasRead(JSON{{"lieder", {{{"id", "a"}, {"titel", "A"}, {"bpm", 72.5}}}},
                                {"aktuell", {{"lied", "a"}, {"laeuft", true}}},
                                {"revision", 3}});
    // Converts through the JSON functions of the type, not through the reader. Version was not
    // sent, and the key is omitted instead of being written as null.
    const JSON encoded = r.status;
    EXPECT_FALSE(encoded.contains("version"));
    EXPECT_EQ(encoded.get<Status>(), r.status);
    JSON without = encoded;
    // The encoded form uses the German keys too, so received has to be removed as empfangen.
    without.erase("empfangen");
    EXPECT_THROW(without.get<Status>(), std::exception);
}

// Bodies as a sender might write them, as text, so that numbers keep the form they were
// written in ("-0", "1e2", integers beyond 64 bits) and keys can come twice.
class PlaybackBodyGenerator {
public:
    // The same seed repeats the same sequence of bodies within one build. Adding or removing a
    // draw anywhere shifts all that follow.
    explicit PlaybackBodyGenerator(unsigned seed) : random_(seed) {}

    std::string body()
    {
        // What simdjson refuses sends a body through the tree: only one in ten has such.
        rare_ = chance(0.1);
        // The bytes are a UTF-8 byte order mark. The nested call draws rare_ anew, so the body
        // behind the mark is usually an ordinary one; about 0.1 * 0.2 = 2 % of calls take this
        // path.
        if (rare_ && chance(0.2)) return "\xef\xbb\xbf" + body();
        std::vector<std::pair<std::string, std::string>> fields;
        // The value is built before the choice is made, so its random draws happen even if the
        // field is left out. With 0.7 each, lieder and setlists are both absent in 0.3 * 0.3 = 9 %
        // of bodies, which exercises the refusal.
        const auto maybe = [&](const char* key, std::string value) {
            if (chance(0.7)) fields.emplace_back(key, std::move(value));
        };
        maybe("quelle", scalar());
        maybe("version", scalar());
        maybe("geraet", scalar());
        maybe("stand", chance(0.5) ? number() : scalar());
        maybe("revision", chance(0.7) ? number() : scalar());
        maybe("aktiveSetlist", chance(0.5) ? "\"s" + std::to_string(pick(3)) + "\"" : scalar());
        maybe("lieder", list([&] { return chance(0.9) ? song() : scalar(); }, 6));
        maybe("setlists", list([&] { return chance(0.9) ? setlist() : scalar(); }, 3));
        maybe("aktuell", chance(0.8) ? object({{"setlist", scalar()},
                                               {"lied", scalar()},
                                               {"arrangement", scalar()},
                                               {"teil", scalar()},
                                               {"takt", number()},
                                               {"sek", number()},
                                               {"laeuft", chance(0.5) ? "true" : scalar()},
                                               {"zeit", chance(0.5) ? number() : scalar()},
                                               {"bpm", number()}})
                                     : scalar());
        // Uses objectOf and not object: the fields were already thinned out above, and a second
        // pass would lose the lists far more often.
        return objectOf(fields);
    }

private:
    // The draw lies in [0, 1), so chance(0) is never true and chance(1) always is.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    // Yields 0 to n - 1, both included. n must be at least 1, because n - 1 would wrap around for
    // 0.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    std::string blank() { return chance(0.2) ? std::string(pick(2) ? " " : "\n ") : std::string(); }

    // Returns number text and not a double, since the spelling is what the two readers might treat
    // differently.
    std::string number()
    {
        // One digit longer than fits: the largest unsigned 64-bit value is 18446744073709551615,
        // which is in the list below together with both signed limits.
        if (rare_ && chance(0.1)) return "99999999999999999999";
        static const std::vector<std::string> forms{"0",
                                                    "-0",
                                                    "-0.0",
                                                    "7",
                                                    "-5",
                                                    "120",
                                                    "72.5",
                                                    "98.765",
                                                    "1e2",
                                                    "1E-3",
                                                    "400",
                                                    "19.99",
                                                    "0.25",
                                                    "16",
                                                    "17",
                                                    "16383",
                                                    "16384",
                                                    "9223372036854775807",
                                                    "18446744073709551615",
                                                    "-9223372036854775808",
                                                    "1700000000000",
                                                    "1700000000",
                                                    "-1e-400",
                                                    "1e308",
                                                    "3.0",
                                                    "1.5e3"};
        return forms[pick(forms.size())];
    }

    std::string scalar()
    {
        static const std::vector<std::string> texts{R"("")",
                                                    R"("  ")",
                                                    R"("Morgenlicht")",
                                                    R"(" gepolstert ")",
                                                    R"("Ünïcode ä")",
                                                    R"("mit \"Zitat\"")",
                                                    R"("Zeile\nzwei")",
                                                    R"("\u00e9t\u00e9")",
                                                    R"("\ud83d\ude00 Lied")",
                                                    R"("\u0001steuer")",
                                                    R"("12,5")",
                                                    R"("+7")",
                                                    R"(" 4 / 4 ")",
                                                    R"("6/8")",
                                                    R"("4/4/4")",
                                                    R"("2023-11-14T22:13:20Z")",
                                                    R"("2023-11-14T23:13:20.250+01:00")",
                                                    R"("automation")",
                                                    R"("AUTOMATION")",
                                                    R"("a")",
                                                    R"("s1")",
                                                    R"("x-0")",
                                                    R"("Datum 2024-05-12")",
                                                    "true",
                                                    "false",
                                                    "null",
                                                    "[]",
                                                    "{}"};
        // A low surrogate without its high half, an escape that stands for no character. It is
        // confined to rare bodies.
        if (rare_ && chance(0.1)) return R"("\udc00 allein")";
        if (chance(0.3)) return number();
        std::string text = texts[pick(texts.size())];
        // Replaces any kind of value, not just strings, by a text of 250 characters, so that
        // fields also meet long input.
        if (chance(0.1)) text = "\"" + std::string(250, 'L') + "\"";
        return text;
    }

    // Calls element once per entry, so the entries differ. The result has 0 to most elements;
    // pick(most + 1) keeps the argument above zero even when most is 0.
    template <class F> std::string list(F element, std::size_t most)
    {
        std::string out = "[" + blank();
        const std::size_t n = pick(most + 1);
        for (std::size_t i = 0; i < n; ++i) out += (i ? "," + blank() : "") + element();
        return out + blank() + "]";
    }

    // Takes all possible fields and keeps each with 0.6, so missing keys are common at every level
    // below the top. The parameter is a copy of its own, which is why its elements can be moved
    // out.
    std::string object(std::vector<std::pair<std::string, std::string>> fields)
    {
        std::vector<std::pair<std::string, std::string>> kept;
        for (auto& f : fields)
            if (chance(0.6)) kept.push_back(std::move(f));
        // Now and then a key twice: the last one counts.
        if (!kept.empty() && chance(0.1)) kept.push_back({kept.front().first, scalar()});
        return objectOf(kept);
    }

    // Keys are written without escaping and must be plain names. Values are inserted as they are
    // and must already be JSON text.
    std::string objectOf(const std::vector<std::pair<std::string, std::string>>& fields)
    {
        std::string out = "{" + blank();
        for (std::size_t i = 0; i < fields.size(); ++i)
            out += (i ? "," + blank() : "") + "\"" + fields[i].first + "\":" + blank() + fields[i].second;
        return out + blank() + "}";
    }

    std::string song()
    {
        // Ids come mostly from l0 to l3 while a list holds up to six songs, so duplicates arise
        // often. The time signature appears as text and as an object, the tempo more often as a
        // number than not.
        return object(
            {{"id", chance(0.8) ? "\"l" + std::to_string(pick(4)) + "\"" : scalar()},
             {"titel", scalar()},
             {"kuenstler", scalar()},
             {"tonart", scalar()},
             {"bpm", chance(0.6) ? number() : scalar()},
             {"taktart", chance(0.3) ? object({{"zaehler", number()}, {"nenner", number()}}) : scalar()},
             {"dauerSek", number()},
             {"arrangements", list([&] { return arrangement(); }, 3)},
             {"tempos", list(
                            [&] {
                                // Bar, time and tempo are dropped independently, so entries
                                // without a bpm occur as well as complete ones.
                                return object(
                                    {{"takt", number()}, {"sek", number()}, {"bpm", number()}, {"taktart", scalar()}});
                            },
                            3)},
             {"cues", list([&] { return cue(); }, 4)}});
    }

    std::string arrangement()
    {
        return object({{"id", scalar()},
                       {"name", scalar()},
                       {"teile", list(
                                     [&] {
                                         // Since name and kurz can each be absent, the fallback
                                         // between them is reached in both readers.
                                         return object({{"name", scalar()},
                                                        {"kurz", scalar()},
                                                        {"startTakt", number()},
                                                        {"laengeTakte", number()},
                                                        {"startSek", number()},
                                                        {"dauerSek", number()},
                                                        {"gruppe", scalar()}});
                                     },
                                     4)}});
    }

    std::string cue()
    {
        // The kind is any scalar; only two of the texts spell automation, so unknown kinds are the
        // usual case.
        return object({{"art", scalar()},
                       {"takt", number()},
                       {"sek", number()},
                       {"name", scalar()},
                       {"typ", scalar()},
                       {"kanal", number()},
                       {"nummer", number()},
                       {"wert", number()},
                       {"bus", scalar()},
                       {"ziel", scalar()},
                       {"arrangement", scalar()}});
    }

    std::string setlist()
    {
        // Ids s0 to s2 are the ones aktiveSetlist picks from, so the active setlist is sometimes
        // present and sometimes not.
        return object({{"id", chance(0.7) ? "\"s" + std::to_string(pick(3)) + "\"" : scalar()},
                       {"name", scalar()},
                       {"datum", scalar()},
                       {chance(0.5) ? "eintraege" : "lieder",
                        list(
                            [&] {
                                // Half the entries are bare values, the others objects that may
                                // carry lied and id together. l4 can be drawn here but is no id
                                // that song() produces, which gives references to unknown songs.
                                return chance(0.5) ? scalar()
                                                   : object({{"lied", "\"l" + std::to_string(pick(5)) + "\""},
                                                             {"id", scalar()},
                                                             {"arrangement", scalar()},
                                                             {"tonart", scalar()},
                                                             {"bpm", number()}});
                            },
                            4)}});
    }

    std::mt19937 random_;
    // Set at the start of each body and read by number() and scalar(), so those two depend on the
    // body being built.
    bool rare_ = false;
};

// playbackOutcome fills exactly one of the two members, so a refusal can be compared like a
// result.
struct PlaybackOutcome {
    std::optional<Status::ReadResult> wasRead;
    std::optional<Status::Error::Kind> error;
};

// Takes the reader as a callable, which lets both readers go through the same handling. Exceptions
// other than Status::Error are passed on and fail the test.
template <class Parse> PlaybackOutcome playbackOutcome(Parse parse)
{
    PlaybackOutcome out;
    try {
        out.wasRead = parse();
    } catch (const Status::Error& e) {
        out.error = e.art();
    }
    return out;
}

// The body is read with simdjson; the general tree is the reference it must match, warning for
// warning, on every body, also broken ones.
TEST(PlaybackStatusRead, FastReaderReadsEveryBodyAsTheTreeDoes)
{
    PlaybackBodyGenerator generator(54);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        std::string body = generator.body();
        // Cuts every tenth body to i % 7 sevenths of its length: i = 19 gives 5/7, so 700 bytes
        // become 500, and i = 49 leaves nothing. Multiplying first avoids an integer quotient of
        // zero. The cut may fall inside a string or a multi-byte character.
        if (i % 10 == 9) body.resize(body.size() * static_cast<std::size_t>(i % 7) / 7);
        const auto fast = playbackOutcome([&] { return Status::parse(body, now); });
        const auto tree = playbackOutcome([&] { return playbackStateParseThroughTree(body, now); });
        // Errors are compared before anything else: if the tree refused the body, the fast reader
        // must have refused it with the same kind, and there is no record to compare.
        ASSERT_EQ(fast.error, tree.error) << body;
        if (!tree.wasRead) continue;
        // Needed before the dereferences below; it also stops the test if only the fast reader
        // failed to deliver a record.
        ASSERT_TRUE(fast.wasRead) << body;
        ASSERT_EQ(fast.wasRead->status, tree.wasRead->status) << body;
        ASSERT_EQ(fast.wasRead->warnings, tree.wasRead->warnings) << body;
        // Equal records may still differ in the sign of a zero; their text does not.
        ASSERT_EQ(JSON(fast.wasRead->status).dump(), JSON(tree.wasRead->status).dump()) << body;
        ++compared;
    }
    // Guards against a test that passes because nearly all bodies were refused. Thirty of the 300
    // are cut short, so at most 270 can be counted.
    EXPECT_GT(compared, 150);
}

// The stored text is written without the value tree; its bytes are the tree's dump.
TEST(PlaybackStatusRead, StoredTextIsTheTreesDump)
{
    PlaybackBodyGenerator generator(48);
    for (int i = 0; i < 150; ++i) {
        const std::string body = generator.body();
        try {
            // Steps of an eighth are exact in binary and give received whole and fractional values
            // in turn: i = 3 yields 1700000100.375.
            const auto r = Status::parse(body, now + i * 0.125);
            ASSERT_EQ(playbackStateText(r.status), JSON(r.status).dump()) << body;
        } catch (const Status::Error&) {
        }
    }
    // A default record has no optional values and empty lists, the case in which separators and
    // omitted keys are easiest to get wrong.
    Status leer;
    EXPECT_EQ(playbackStateText(leer), JSON(leer).dump());
    Status control;
    // Mixes characters that JSON must escape with ones it need not, such as the slash and 0x7f.
    // The zero byte is appended separately because construction from a literal would stop at it.
    control.source = std::string("a\x01\x1f\"\\/\b\f\n\r\t\x7f z") + std::string(1, '\0');
    control.received = 1e-7;
    // An empty but present current position must be written differently from an absent one, as the
    // tree does.
    control.current = Status::Current{};
    EXPECT_EQ(playbackStateText(control), JSON(control).dump());
    Status numbers;
    // Chosen for differences in number text: signed zeros, whole values, very large and very small
    // ones, 0.1 + 0.2, which needs 17 significant digits, and 4503599627370497, which is 2^52 + 1.
    for (const double v : {0.0, -0.0, 1.0, -1.0, 0.5, 72.0, 100.0, 1e2, 123456789012345.0, 999999999999999.0, 1e15,
                           -1e15, 1e16, 2.5e-5, 1e-7, 1e300, 0.1 + 0.2, 4503599627370497.0}) {
        // Fills the record directly, bypassing the reader's limits of 20 to 400 and its check for
        // duplicate ids, so the writer has to cope with any finite double. The negated duration
        // tests the opposite sign of each value.
        Status::Song song;
        song.id = "l";
        song.bpm = v;
        song.durationSek = -v;
        numbers.songs.push_back(song);
    }
    EXPECT_EQ(playbackStateText(numbers), JSON(numbers).dump());
    Status infinite;
    // JSON has no number for infinity, so the writer has to refuse the record as a whole.
    infinite.asOf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(playbackStateText(infinite), EncodeError);
    Status broken;
    // The byte 0xff cannot occur in UTF-8. The writer must throw the JSON library's own exception
    // type, so callers handle both ways of encoding alike.
    broken.source = "\xff";
    EXPECT_THROW(playbackStateText(broken), JSON::type_error);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
