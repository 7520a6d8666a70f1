/*
 * Parses schedule answers with ZeitplanTermin::lesen and checks when a broadcast is due. The
 * parser takes the answer's text and the local time of its arrival, and derives from the server's
 * "jetzt" how far the two clocks are apart. That difference, `versatz`, is then passed to
 * startFaellig, so that the start follows the platform's clock. A broadcast that is incomplete is
 * dropped while the rest of the answer survives.
 */
#include "core/platform_client/ZeitplanTermin.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Local arrival time used throughout, two minutes before the default "jetzt" of antwort().
const double lokal = *ZeitplanTermin::datum("2026-12-20T09:00:00Z");

// Puts `termin` into the answer as raw JSON, without quotes, so callers pass a complete object.
std::string antwort(std::string_view termin, std::string_view jetzt = "2026-12-20T09:02:00Z")
{
    return R"({"jetzt":")" + std::string(jetzt) + R"(","sendung":{"laeuft":false},"termin":)" + std::string(termin) +
           "}";
}

// Start and end use different notations on purpose: 10:00:00.500+01:00 is 09:00:00.5Z, and the end
// 10:30Z matches the 11:30 in "endeUhrzeit".
const std::string vollerTermin =
    R"({"id":"t-9","name":"Gottesdienst","start":"2026-12-20T10:00:00.500+01:00","ende":"2026-12-20T10:30:00Z",)"
    R"("startUhrzeit":"10:00","endeUhrzeit":"11:30","begonnen":false,"sprecher":"sp_2","quelle":"de",)"
    R"("zielsprachen":["en","fr"],"audioSprachen":["en"],"modus":"pause"})";

TEST(ZeitplanTermin, ReadsTheNextBroadcast)
{
    auto a = ZeitplanTermin::lesen(antwort(vollerTermin), lokal);
    ASSERT_TRUE(a);
    // Platform minus local: 09:02:00 - 09:00:00 = 120 s, positive when the platform is ahead.
    EXPECT_EQ(a->versatz, 120);
    EXPECT_FALSE(a->laeuft);
    ASSERT_TRUE(a->termin);
    const auto& t = *a->termin;
    EXPECT_EQ(t.id, "t-9");
    EXPECT_EQ(t.name, "Gottesdienst");
    EXPECT_EQ(t.start, *ZeitplanTermin::datum("2026-12-20T09:00:00.5Z"));
    // The start's original spelling is kept beside the parsed time, with its offset and fraction.
    EXPECT_EQ(t.startText, "2026-12-20T10:00:00.500+01:00");
    EXPECT_EQ(t.ende, *ZeitplanTermin::datum("2026-12-20T10:30:00Z"));
    EXPECT_EQ(t.startUhrzeit, "10:00");
    EXPECT_EQ(t.endeUhrzeit, "11:30");
    EXPECT_EQ(t.sprecher, "sp_2");
    EXPECT_EQ(t.quelle, "de");
    EXPECT_EQ(t.zielsprachen, (std::vector<std::string>{"en", "fr"}));
    EXPECT_EQ(t.audioSprachen, (std::vector<std::string>{"en"}));
    EXPECT_EQ(t.modus, TorModus::pause);
}

TEST(ZeitplanTermin, AnswersWithoutBroadcast)
{
    EXPECT_FALSE(ZeitplanTermin::lesen("[]", lokal));
    EXPECT_FALSE(ZeitplanTermin::lesen("kein json", lokal));
    // An empty object is a valid answer with defaults, unlike the array and the broken text above,
    // which give nothing.
    EXPECT_EQ(ZeitplanTermin::lesen("{}", lokal), (ZeitplanTermin::Antwort{std::nullopt, 0, false}));
    EXPECT_EQ(ZeitplanTermin::lesen(R"({"jetzt":"2026-12-20T08:59:30Z"})", lokal)->versatz, -30);
    // A server time that cannot be read counts as no difference.
    EXPECT_EQ(ZeitplanTermin::lesen(R"({"jetzt":"gestern"})", lokal)->versatz, 0);
    // Without an end the broadcast is dropped, yet `laeuft` is still read. A start without a date
    // and a missing id do the same below.
    auto ohneEnde = ZeitplanTermin::lesen(
        R"({"sendung":{"laeuft":true},"termin":{"id":"a","start":"2026-12-20T10:00:00Z"}})", lokal);
    ASSERT_TRUE(ohneEnde);
    EXPECT_TRUE(ohneEnde->laeuft);
    EXPECT_FALSE(ohneEnde->termin);
    EXPECT_FALSE(
        ZeitplanTermin::lesen(antwort(R"({"id":"a","start":"10:00","ende":"2026-12-20T10:30:00Z"})"), lokal)->termin);
    EXPECT_FALSE(
        ZeitplanTermin::lesen(antwort(R"({"start":"2026-12-20T10:00:00Z","ende":"2026-12-20T10:30:00Z"})"), lokal)
            ->termin);
}

TEST(ZeitplanTermin, ModeAndLists)
{
    // `extra` is spliced in before the closing brace, so it must be empty or begin with a comma.
    auto modus = [](std::string_view extra) {
        return ZeitplanTermin::lesen(
                   antwort(R"({"id":"a","start":"2026-12-20T10:00:00Z","ende":"2026-12-20T11:00:00Z")" +
                           std::string(extra) + "}"),
                   lokal)
            ->termin;
    };
    EXPECT_EQ(modus(R"(,"modus":"immer")")->modus, TorModus::immer);
    // The mode is compared with its case; an unknown word falls back to auto_, like a missing one.
    EXPECT_EQ(modus(R"(,"modus":"Pause")")->modus, TorModus::auto_);
    EXPECT_EQ(modus("")->modus, TorModus::auto_);
    // One entry that is not a string empties the whole list instead of being skipped.
    EXPECT_TRUE(modus(R"(,"zielsprachen":["en",3])")->zielsprachen.empty());
    auto leer = modus("");
    EXPECT_EQ(leer->name, "");
    EXPECT_FALSE(leer->sprecher);
    EXPECT_FALSE(leer->begonnen);
}

TEST(ZeitplanTermin, DueByThePlatformClock)
{
    ZeitplanTermin t;
    t.start = 1000;
    t.ende = 2000;
    // The window includes the start and excludes the end: 1000 is due, 2000 is not.
    EXPECT_FALSE(t.startFaellig(999, 0));
    EXPECT_TRUE(t.startFaellig(1000, 0));
    EXPECT_TRUE(t.startFaellig(1999.9, 0));
    EXPECT_FALSE(t.startFaellig(2000, 0));
    t.begonnen = true;
    // Once begun, the start no longer limits it, but the end still does.
    EXPECT_TRUE(t.startFaellig(500, 0));
    EXPECT_FALSE(t.startFaellig(2000, 0));
    t.begonnen = false;
    // The platform's clock 120 s ahead: due two minutes earlier by the local clock.
    EXPECT_TRUE(t.startFaellig(880, 120));
    // 879 + 120 = 999, one second short of the start; below, 1880 + 120 = 2000 already meets the
    // end.
    EXPECT_FALSE(t.startFaellig(879, 120));
    EXPECT_FALSE(t.startFaellig(880, 0));
    EXPECT_FALSE(t.startFaellig(1880, 120));
}

TEST(ZeitplanTermin, ScheduleWithThePlatformClockAhead)
{
    // The answer arrives at 09:00 local; the platform says 09:02, and the broadcast begins 10:00+01:00.
    auto a = ZeitplanTermin::lesen(antwort(vollerTermin), lokal);
    ASSERT_TRUE(a && a->termin);
    const double start = a->termin->start;
    EXPECT_FALSE(a->termin->startFaellig(start - 121, a->versatz));
    EXPECT_TRUE(a->termin->startFaellig(start - 120, a->versatz));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
