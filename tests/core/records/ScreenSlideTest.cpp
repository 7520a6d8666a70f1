/*
 * Follows a slide from ScreenSlide to the record shown for it. The helper slide() builds a filled
 * slide, the first tests check what is derived from it (key, short text, song detection), and
 * ScreenState::make then turns it into a state, with or without a ScreenMatch. The JSON round
 * trips show which keys may be missing, and a last test covers the countdown.
 */
#include "core/records/ScreenSlide.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/CountdownState.hpp"
#include "core/records/ScreenMatch.hpp"
#include "core/records/ScreenState.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Only the text varies. The other values are relied on further down: the lower-case UUID by the
// key test, and 0.876 and the two references by the ScreenState test.
ScreenSlide slide(std::string text)
{
    ScreenSlide f;
    f.presentationUUID = "ab12-cd";
    f.presentation = "Lesung";
    f.index = 3;
    f.label = "Johannes_3_16.png";
    f.group = "Verse 1";
    f.text = std::move(text);
    f.source = SlideTextSource::ocr;
    f.confidence = 0.876;
    f.references = {BibleReference("John", 3, 16), BibleReference("John", 3, 16, 18)};
    f.song = true;
    return f;
}

TEST(ScreenSlideTest, KeyIgnoresTheCaseOfTheUUID)
{
    auto f = slide("");
    // The key is the UUID in upper case, a # and the index, so both spellings name the same slide.
    EXPECT_EQ(f.key(), "AB12-CD#3");
    f.presentationUUID = "AB12-CD";
    EXPECT_EQ(f.key(), "AB12-CD#3");
}

TEST(ScreenSlideTest, ShortTextIsOneLineOfAtMostMax)
{
    // Lines are trimmed, empty ones dropped and the rest joined with " · ". The limit includes the
    // ellipsis: "Gnade · u" is nine characters, and "…" makes ten.
    EXPECT_EQ(slide("Gnade\n\n  und Friede sei mit euch").kurztext(10), "Gnade · u…");
    // A CR LF pair is one break, and U+2028 separates lines too.
    EXPECT_EQ(slide("Gnade\r\nund\u2028Friede").kurztext(20), "Gnade · und · Friede");
    // Five letters, a separator of three and six letters make exactly 14, so nothing is cut at the
    // limit itself.
    EXPECT_EQ(slide("Gnade\nFriede").kurztext(14), "Gnade · Friede");
    EXPECT_EQ(slide(" \n\t\n").kurztext(10), "");
    // The limit counts characters, not bytes, so ö and ß take one place each although they are two
    // bytes in UTF-8.
    EXPECT_EQ(slide("Größe ähnlich").kurztext(5), "Größ…");
}

TEST(ScreenSlideTest, SongGroupsAndSongSlides)
{
    // Case does not matter and trailing numbers are allowed, but other words after the group name,
    // as in "Chorus Solo", rule it out.
    for (const char* g : {"Verse 2", "Chorus 1", "Pre-Chorus", "Zwischenspiel", "STROPHE", "Refrain 2 3"})
        EXPECT_TRUE(ScreenSlide::isSongGroup(g)) << g;
    for (const char* g : {"2", "V1", "Predigt", "", "Chorus Solo"}) EXPECT_FALSE(ScreenSlide::isSongGroup(g)) << g;
    // A slide outside a song group still counts as song when its deck has two different song
    // groups. "Chorus" listed twice is only one, so there the slide's own group has to decide.
    EXPECT_TRUE(ScreenSlide::isSong("Titel", {"Titel", "Verse 1", "Verse 2"}));
    EXPECT_FALSE(ScreenSlide::isSong("Titel", {"Titel", "Chorus", "Chorus"}));
    EXPECT_TRUE(ScreenSlide::isSong("Chorus", {"Titel", "Chorus", "Chorus"}));
    EXPECT_FALSE(ScreenSlide::isSong("", {}));
}

TEST(ScreenSlideTest, JSONHasAllTenKeys)
{
    const auto f = slide("a\nb");
    const JSON j = f;
    EXPECT_EQ(j.size(), 10u);
    EXPECT_EQ(j.get<ScreenSlide>(), f);
    JSON missing = j;
    missing.erase("lied");
    EXPECT_THROW(missing.get<ScreenSlide>(), DecodeError);
}

TEST(ScreenSlideTest, MatchRoundsItsConfidence)
{
    // 0.125 is exact in binary, so this row really tests the half-way case, which goes up.
    const struct {
        double in;
        double stored;
    } cases[] = {{1.234, 1}, {-0.2, 0}, {0.125, 0.13}, {std::nan(""), 0}, {0.5, 0.5}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenMatch::make("l", RunningOrderKind::verse, std::nullopt, "Joh 3,16", c.in, "Stelle").confidence,
                  c.stored)
            << c.in;
    const auto z = ScreenMatch::make("l", RunningOrderKind::verse, std::nullopt, "Joh 3,16", 0.7, "Stelle");
    const JSON j = z;
    // Without a part the key is left out, and decoding accepts that. A missing "grund" is refused.
    EXPECT_FALSE(j.contains("teil"));
    EXPECT_EQ(j.get<ScreenMatch>(), z);
    JSON missing = j;
    missing.erase("grund");
    EXPECT_THROW(missing.get<ScreenMatch>(), DecodeError);
}

TEST(ScreenSlideTest, ScreenStateOfASlide)
{
    const auto f = slide("Denn also hat Gott\ndie Welt geliebt");
    const auto state = ScreenState::make(f, std::nullopt, 1700000000.25);
    EXPECT_EQ(state.presentation, "Lesung");
    // The state keeps the UUID as given; only key() changes its case.
    EXPECT_EQ(state.presentationUUID, "ab12-cd");
    EXPECT_EQ(state.index, 3);
    EXPECT_EQ(state.group, "Verse 1");
    EXPECT_EQ(state.kurztext, "Denn also hat Gott · die Welt geliebt");
    EXPECT_EQ(state.source, SlideTextSource::ocr);
    // 0.876 from the helper is rounded to two decimals on the way into the state.
    EXPECT_EQ(state.confidence, 0.88);
    EXPECT_EQ(state.passages, (std::vector<std::string>{"Johannes 3,16", "Johannes 3,16–18"}));
    EXPECT_TRUE(state.song);
    EXPECT_EQ(state.t, 1700000000.25);
    const JSON j = state;
    EXPECT_FALSE(j.contains("eintrag"));
    EXPECT_EQ(j.get<ScreenState>(), state);
    JSON missing = j;
    missing.erase("kurztext");
    EXPECT_THROW(missing.get<ScreenState>(), DecodeError);

    const auto matched =
        ScreenState::make(f, ScreenMatch::make("l", RunningOrderKind::verse, "a", "Joh 3,16", 0.7, "Stelle"), 1);
    EXPECT_EQ(JSON(matched)["eintrag"]["teil"], "a");
    // size() counts bytes: 119 letters plus the three bytes of "…" give 122, although the text is
    // 120 characters long.
    EXPECT_EQ(slide(std::string(300, 'x')).kurztext(120).size(),
              std::string(119, 'x').size() + std::string("…").size());
}

TEST(ScreenSlideTest, CountdownRunsOutAtZero)
{
    // The third value is false here, so running out depends on rest and not on that flag.
    CountdownState c{"Countdown", 0, false, "video", 5};
    EXPECT_TRUE(c.expired());
    c.rest = -12;
    EXPECT_TRUE(c.expired());
    c.rest = 1;
    EXPECT_FALSE(c.expired());
    const JSON j = c;
    // Expiry is worked out from rest when asked and never stored, so the two cannot disagree after
    // decoding.
    EXPECT_FALSE(j.contains("abgelaufen"));
    EXPECT_EQ(j.get<CountdownState>(), c);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
