/*
 * Tests how outline points are recognised in speech and in a running order. Outline::marker finds
 * phrases that announce a point, titleWords and titleSaid decide whether a heading was spoken, and
 * number reads the number an entry starts with. RunningOrder::headingIDs and headingNumbers then
 * apply such rules to a whole list of entries. Spoken text is passed in lower case and without
 * umlauts, while titles are given as written.
 */
#include "core/running_order/Outline.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Text.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Marker = Outline::Marker;

// Gives the end of the first occurrence of phrase, counted in UTF-16 units. The phrase must occur
// in text: find() would otherwise return npos, and adding the size would wrap around to a
// meaningless short prefix.
std::size_t utf16End(const std::string& text, const std::string& phrase)
{
    return text::utf16Length(text.substr(0, text.find(phrase) + phrase.size()));
}

TEST(OutlineTest, TheMarkerWhosePhraseEndsLastWins)
{
    // Holds two markers, "mein zweiter punkt" and "erstens". The second ends later, so the number
    // is 1 and the end is the end of the text.
    const std::string both = "so mein zweiter punkt ist die gnade und erstens";
    const struct {
        std::string text;
        // The number is empty for phrases that name none, such as "der nachste gedanke". The flag
        // is true for plain counting like "punkt drei" and false for forms like "mein zweiter
        // punkt". The end is where the phrase stops, not the text: "das dritte ist wichtig" gives
        // 14, just after "ist".
        std::optional<Marker> marker;
    } cases[] = {
        {both, Marker{1, true, both.size()}},
        {"mein zweiter punkt", Marker{2, false, 18}},
        {"der nachste gedanke", Marker{std::nullopt, false, 19}},
        {"punkt drei", Marker{3, true, 10}},
        {"das sechste ist", std::nullopt},
        {"das dritte ist wichtig", Marker{3, true, 14}},
        {"meine uberschrift ist", Marker{std::nullopt, false, 21}},
        {"unser funfter schlussel", Marker{5, false, 23}},
        {"Mein zweiter Punkt", std::nullopt},
        {"meine uberschrift dafur ist mein erster punkt", Marker{1, false, 45}},
        {"nummer vier und die letzte lektion", Marker{std::nullopt, false, 34}},
    };
    // The capitalised row finds nothing, so callers have to lower the text first. In the last row
    // "die letzte lektion" wins over "nummer vier" although it brings no number, because only the
    // end position decides.
    for (const auto& c : cases) EXPECT_EQ(Outline::marker(c.text), c.marker) << c.text;
}

TEST(OutlineTest, MarkerEndCountsUTF16Units)
{
    const std::string text = "😀😀 ä mein zweiter punkt";
    const auto marker = Outline::marker(text);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->end, utf16End(text, "punkt"));
    // Two emoji take two units each, then space, ä and space take three, and the phrase takes 18,
    // which makes 25. A byte count would give 30 and point past the phrase.
    EXPECT_EQ(marker->end, 4u + 3u + 18u);
}

TEST(OutlineTest, TitleWordsLeaveOutStopWordsShortWordsAndNumbers)
{
    // The words come back in lower case and with ä reduced to a, the form in which spoken text is
    // passed.
    EXPECT_EQ(Outline::titleWords("1. Liebe deinen Nächsten"), (std::vector<std::string>{"liebe", "nachsten"}));
    EXPECT_EQ(Outline::titleWords("Du und Ich"), std::vector<std::string>{});
    // Repeated words are kept, so the result is a list in title order and not a set.
    EXPECT_EQ(Outline::titleWords("Gott, Gott, 12 und Kelvane"), (std::vector<std::string>{"gott", "gott"}));
    // The words of the church's name (its place word among them) never count.
    EXPECT_EQ(Outline::titleWords("Gemeindefest in St. Johannis", "Evangelische Kirchengemeinde St. Johannis"),
              std::vector<std::string>{"gemeindefest"});
    // Without the church's name "johannis" is an ordinary title word; "St." is still left out.
    EXPECT_EQ(Outline::titleWords("Gemeindefest in St. Johannis"),
              (std::vector<std::string>{"gemeindefest", "johannis"}));
    const std::string_view name = "Evangelische Kirchengemeinde St. Johannis";
    EXPECT_TRUE(Outline::titleSaid("Gemeindefest in St. Johannis", "heute ist gemeindefest", false, name));
    // With the name given, only "gemeindefest" is left to listen for, so naming the place alone
    // does not count as saying the title.
    EXPECT_FALSE(Outline::titleSaid("Gemeindefest in St. Johannis", "wir in st johannis", false, name));
}

TEST(OutlineTest, WasTheTitleSpoken)
{
    // "Du und Ich" leaves no title words and is never taken as said, not even word for word.
    // Inflected and compound forms count: "gnaden", "gnadenreich" and "gnad" all match "Gnade",
    // but "gabe" does not. "Das Kreuz" needs both words in order, and "Gott ruft uns heute" is met
    // by "gott ruft" but not by "gott" alone.
    const struct {
        const char* title;
        const char* text;
        // When true, looser matches count: "heilig" is enough for "Heiligkeit", and "gotteswort"
        // for "Wort". It does not lower the number of words needed, so "liebe gott" still fails
        // for "Liebe deinen Nächsten".
        bool locker;
        bool said;
    } cases[] = {
        {"Du und Ich", "du und ich", true, false},
        {"Du und Ich", "du und ich", false, false},
        {"Gnade", "die gnaden gottes", false, true},
        {"Gnade", "gottes gnadenreich", false, true},
        {"Gnade", "die gnad", false, true},
        {"Gnade", "die gabe", false, false},
        {"Gnade", "", true, false},
        {"Das Kreuz", "heute das kreuz", false, true},
        {"Das Kreuz", "kreuz das", false, false},
        {"Das Kreuz", "kreuz", false, false},
        {"Liebe deinen Nächsten", "liebe gott", true, false},
        {"Liebe deinen Nächsten", "liebe den nachsten", true, true},
        {"Liebe deinen Nächsten", "die liebe zum nachstenliebe", false, true},
        {"Gott ruft uns heute", "gott ruft", false, true},
        {"Gott ruft uns heute", "gott", false, false},
        {"Heiligkeit", "heilig", true, true},
        {"Heiligkeit", "heilig", false, false},
        {"Wort", "gotteswort", true, true},
        {"Wort", "gotteswort", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outline::titleSaid(c.title, c.text, c.locker), c.said)
            << c.title << " / " << c.text << " / " << c.locker;
}

TEST(OutlineTest, ScreenTalk)
{
    EXPECT_TRUE(Outline::screenSignal("und jetzt film ab bitte"));
    EXPECT_TRUE(Outline::screenSignal("hier seht ihr das bild"));
    // A longer word that merely begins with "video" is no signal.
    EXPECT_FALSE(Outline::screenSignal("die videothek"));
    EXPECT_FALSE(Outline::screenSignal(""));
}

// Title and text are separate so that a test can show which of them a number came from. The
// default id serves tests that look at a single entry.
RunningOrder::Entry announcement(std::optional<std::string> title, std::optional<std::string> text,
                                 std::string id = "a")
{
    RunningOrder::Entry e;
    e.id = std::move(id);
    e.art = RunningOrderKind::announcement;
    e.title = std::move(title);
    e.text = std::move(text);
    return e;
}

TEST(OutlineTest, OutlineNumberOfAnEntry)
{
    // The number must come first, after optional spaces, with something following it. "07" reads
    // as 7, while "0." and "10." give none, and neither does a superscript digit. The text is
    // tried before the title: "1 Zuerst" beats "4: Senden", but a text without a number leaves the
    // title to decide.
    const struct {
        std::optional<std::string> title;
        std::optional<std::string> text;
        std::optional<int> number;
    } cases[] = {
        {std::nullopt, "3. Gott ruft", 3},
        {std::nullopt, "10. Woche", std::nullopt},
        {std::nullopt, "3a", std::nullopt},
        {std::nullopt, "07: Dank", 7},
        {std::nullopt, "  2) Antwort", 2},
        {std::nullopt, "2", std::nullopt},
        {std::nullopt, "(2) Antwort", std::nullopt},
        {"4: Senden", "Text ohne Nummer", 4},
        {"4: Senden", "1 Zuerst", 1},
        {std::nullopt, "0. Vorwort", std::nullopt},
        {std::nullopt, "²) Hoch", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outline::number(announcement(c.title, c.text)), c.number) << c.text.value_or("");
}

RunningOrder orderOf(std::vector<RunningOrder::Entry> entries)
{
    RunningOrder a;
    a.entries = std::move(entries);
    return a;
}

// An entry of kind name. In the heading test its position decides which announcements count as
// headings.
RunningOrder::Entry person(std::string id)
{
    RunningOrder::Entry e;
    e.id = std::move(id);
    e.art = RunningOrderKind::name;
    e.name = "Max";
    return e;
}

TEST(OutlineTest, HeadingsAndTheirNumbers)
{
    // Announcements after the name entry are headings even without a number of their own; "start"
    // comes before it and is left out.
    const auto withName = orderOf(
        {announcement("Begrüßung", std::nullopt, "start"), person("p"), announcement("Gott ruft", std::nullopt, "h1"),
         announcement("Wir antworten", std::nullopt, "h2"), announcement("Gott", std::nullopt, "h3"),
         announcement(std::nullopt, "1. Gott ruft · 2. Wir antworten", "liste")});
    EXPECT_EQ(withName.headingIDs(), (std::set<std::string>{"h1", "h2", "h3", "liste"}));
    // h1 and h2 get their numbers from the numbered items inside "liste". "Gott" matches the first
    // item as well, so h3 is also 1: numbers need not be unique. "liste" itself takes the number
    // it starts with.
    EXPECT_EQ(withName.headingNumbers(), (std::map<std::string, int>{{"h1", 1}, {"h2", 2}, {"h3", 1}, {"liste", 1}}));

    const auto withoutName =
        orderOf({announcement("Gott ruft", std::nullopt, "h1"), announcement("Wir antworten", std::nullopt, "h2"),
                 announcement(std::nullopt, "1. Gott ruft · 2. Wir antworten", "liste"),
                 announcement("3. Senden", std::nullopt, "h3")});
    // With no name entry, only announcements that carry a number themselves are headings, so h1
    // and h2 drop out although the list mentions them.
    EXPECT_EQ(withoutName.headingIDs(), (std::set<std::string>{"liste", "h3"}));
    EXPECT_EQ(withoutName.headingNumbers(), (std::map<std::string, int>{{"liste", 1}, {"h3", 3}}));

    // Once there is a name entry, what comes before it stays out, even with a number in its title.
    const auto nameLast = orderOf({announcement("1. Gott ruft", std::nullopt, "h1"), person("p")});
    EXPECT_TRUE(nameLast.headingIDs().empty());
    EXPECT_TRUE(nameLast.headingNumbers().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
