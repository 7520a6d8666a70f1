/*
 * Builds playback status messages as JSON, runs them through the real parser and compares the
 * views derived from the result: context rows, summary, running order, active setlist and number
 * texts. Most tests start from one shared example and change a single field, so a failure points
 * at the rule that field drives. The example holds an entry whose song does not exist and another
 * that overrides its song's key and tempo. Labels and JSON keys are German because they are the
 * literal strings under test.
 */
#include <gtest/gtest.h>

#include "core/coupling/PlaybackState.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Status = PlaybackStatus;

// Dumps to text first, so each test passes through parsing instead of filling the status by hand.
// Whatever else parse() returns is dropped here.
Status statusOf(const JSON& body) { return Status::parse(body.dump(), 1000).status; }

// Entry "fehlt" has no song behind it, "n" is a bare id, and the third entry is an object with its
// own values. Several expected strings and counts below depend on these three.
JSON example()
{
    JSON parts = JSON::array();
    parts.push_back({{"kurz", "V1"}, {"laengeTakte", 8}});
    parts.push_back({{"kurz", "C"}, {"laengeTakte", 16}});
    parts.push_back({{"name", "B"}, {"laengeTakte", 8}});
    JSON entries = JSON::array();
    entries.push_back("fehlt");
    entries.push_back("n");
    // Key E and 68 bpm win over the song's own D and 60. No arrangement is called "zz", yet the
    // expected row still lists the parts of "a1".
    entries.push_back({{"lied", "m"}, {"tonart", "E"}, {"bpm", 68}, {"arrangement", "zz"}});
    JSON setlist{{"id", "s"}, {"name", "Sunday morning"}, {"datum", "2025-03-09"}, {"eintraege", entries}};
    JSON morgenlicht{{"id", "m"},
                     {"titel", "Morgenlicht"},
                     {"kuenstler", "Chor am Fluss"},
                     {"tonart", "D"},
                     {"bpm", 60},
                     {"taktart", "6/8"},
                     {"arrangements", JSON::array({JSON{{"id", "a1"}, {"teile", parts}}})},
                     {"cues", JSON::array({JSON{{"art", "midi"}}, JSON{{"art", "midi"}}})}};
    JSON nachtlied{{"id", "n"}, {"titel", "Nachtlied"}, {"bpm", 72.5}, {"cues", JSON::array({JSON{{"art", "midi"}}})}};
    return JSON{{"lieder", JSON::array({morgenlicht, nachtlied})},
                {"setlists", JSON::array({setlist})},
                {"aktuell", {{"lied", "m"}, {"teil", "Chorus"}, {"takt", 33}, {"laeuft", false}}},
                {"revision", 4}};
}

TEST(PlaybackStateViews, ContextLinesOfTheExample)
{
    const auto s = statusOf(example());
    // The unresolved "fehlt" takes no number, so Nachtlied is row 1. Fields a song lacks are left
    // out, which reduces its bracket to the tempo.
    EXPECT_EQ(s.contextRows(15, true),
              (std::vector<std::string>{"Setlist: Sunday morning (2025-03-09)", "1. Nachtlied [72.5 bpm]",
                                        "2. Morgenlicht – Chor am Fluss [E, 68 bpm, 6/8]: V1 8T · C 16T · B 8T",
                                        "Jetzt: Morgenlicht, Chorus, Takt 33 (angehalten)"}));
    // A limit of 0 drops the songs but keeps the setlist heading.
    EXPECT_EQ(s.contextRows(0, false), std::vector<std::string>{"Setlist: Sunday morning (2025-03-09)"});
}

TEST(PlaybackStateViews, SummaryCountsAndTheSetlistInForce)
{
    const auto summary = statusOf(example()).summaryJSON();
    EXPECT_EQ(summary["setlists"], 1);
    EXPECT_EQ(summary["lieder"], 2);
    // Summed over the songs: 2 for Morgenlicht and 1 for Nachtlied.
    EXPECT_EQ(summary["cues"], 3);
    EXPECT_EQ(summary["revision"], 4);
    // Counts entries, not resolved songs: "fehlt" is included, so 3 here against two numbered rows
    // above.
    EXPECT_EQ(summary["aktiveSetlist"], (JSON{{"id", "s"}, {"name", "Sunday morning"}, {"lieder", 3}}));
    EXPECT_FALSE(summary.contains("geraet"));
}

TEST(PlaybackStateViews, TwoSetlistsWithoutActiveOneListEverySong)
{
    auto body = example();
    // With two setlists and no active id none is in force, and the running order falls back to the
    // song list.
    body["setlists"].push_back({{"id", "t"}, {"eintraege", {"m"}}});
    const auto s = statusOf(body);
    EXPECT_EQ(s.activeSetlistObject(), nullptr);
    const auto order = s.runningOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].song->id, "m");
    EXPECT_EQ(order[0].arrangement->id, "a1");
    EXPECT_EQ(order[1].arrangement, nullptr);
    EXPECT_FALSE(s.summaryJSON().contains("aktiveSetlist"));
}

TEST(PlaybackStateViews, OneSetlistIsInForceWhateverTheActiveIdSays)
{
    auto body = example();
    body["aktiveSetlist"] = "andere";
    EXPECT_EQ(statusOf(body).activeSetlistObject()->id, "s");
}

TEST(PlaybackStateViews, ThirtyPartsShowTheFirstTwentyFour)
{
    JSON parts = JSON::array();
    // Names run from P0 to P29, so the first 24 end at P23 and P24 must be missing.
    for (int i = 0; i < 30; ++i) parts.push_back({{"name", "P" + std::to_string(i)}});
    const auto s = statusOf(JSON{{"lieder", {{{"id", "x"}, {"titel", "X"}, {"arrangements", {{{"teile", parts}}}}}}}});
    const auto line = s.contextRows(5, false).at(0);
    EXPECT_NE(line.find("P23"), std::string::npos);
    EXPECT_EQ(line.find("P24"), std::string::npos);
}

TEST(PlaybackStateViews, CurrentLineNeedsAKnownSong)
{
    auto body = example();
    body["aktuell"] = {{"lied", "unbekannt"}};
    // Only the heading remains; an unknown current song yields no "Jetzt" row.
    EXPECT_EQ(statusOf(body).contextRows(0, true).size(), 1u);
    body["aktuell"] = {{"lied", "n"}, {"laeuft", true}};
    EXPECT_EQ(statusOf(body).contextRows(0, true).back(), "Jetzt: Nachtlied");
    EXPECT_EQ(statusOf(body).song(std::nullopt), nullptr);
}

TEST(PlaybackStateViews, NumberTexts)
{
    EXPECT_EQ(Status::numberText(120), "120");
    EXPECT_EQ(Status::numberText(72.5), "72.5");
    // One decimal at most, and none for whole numbers.
    EXPECT_EQ(Status::numberText(12.34), "12.3");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
