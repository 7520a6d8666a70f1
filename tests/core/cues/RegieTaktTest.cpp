/*
 * Checks when a director request may go out. want() is asked with a trigger, the time and the
 * running word count; started() and finished() mark the request under way by its id. Events that
 * come too early are held in pending until duePending() hands them out, other triggers are simply
 * refused. Times are passed in as numbers or taken from a manual clock, so the limits can be
 * tested to a tenth of a second. The last test covers the signals that a reading is about to
 * begin.
 */
#include "core/cues/RegieTakt.hpp"

#include <gtest/gtest.h>

#include "core/cues/RegieSignale.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using T = RegieRequest::Trigger;

TEST(RegieTakt, FirstRequestNeedsOnlyItsWords)
{
    RegieTakt takt(10);
    // With no earlier request there is no waiting time, only a word minimum: 6 for satz, 8 for
    // takt, none for stelle. want() gives permission but does not count as a start, so the
    // questions here don't influence one another.
    EXPECT_FALSE(takt.want(T::satz, 0, 5));
    EXPECT_TRUE(takt.want(T::satz, 0, 6));
    EXPECT_FALSE(takt.want(T::takt, 0, 7));
    EXPECT_TRUE(takt.want(T::takt, 0, 8));
    EXPECT_TRUE(takt.want(T::stelle, 0, 0));
    EXPECT_FALSE(takt.pending);
}

TEST(RegieTakt, EventsWaitAndComeDueOnce)
{
    test::ManualClock clock;
    RegieTakt takt(10);
    takt.started(1, clock.now(), 0);
    takt.finished(1);
    clock.advance(2.0);
    // Two seconds after the last start is too early even though that request has finished; at 3.1
    // s the held event is due. Handing it out clears it, so the second question gets nothing.
    EXPECT_FALSE(takt.want(T::stelle, clock.now(), 0));
    EXPECT_EQ(takt.pending, T::stelle);
    EXPECT_FALSE(takt.duePending(clock.now(), 0));
    clock.advance(1.1);
    EXPECT_EQ(takt.duePending(clock.now(), 0), T::stelle);
    EXPECT_FALSE(takt.duePending(clock.now(), 0));
}

TEST(RegieTakt, ARunningRequestHoldsEventsAndDropsTheRest)
{
    test::ManualClock clock;
    RegieTakt takt(10);
    takt.started(1, clock.now(), 0);
    clock.advance(5);
    EXPECT_FALSE(takt.want(T::satz, clock.now(), 50));
    EXPECT_FALSE(takt.want(T::takt, clock.now(), 50));
    // With 50 new words both triggers would have enough, but a running request refuses them and
    // leaves no trace of them.
    EXPECT_FALSE(takt.pending);
    EXPECT_FALSE(takt.want(T::einblendung, clock.now(), 50));
    EXPECT_FALSE(takt.want(T::vorahnung, clock.now(), 50));
    // There is one place for a held event, and the later one takes it: vorahnung replaces
    // einblendung.
    EXPECT_EQ(takt.pending, T::vorahnung);
    EXPECT_FALSE(takt.duePending(clock.now(), 50));
    takt.finished(1);
    EXPECT_EQ(takt.duePending(clock.now(), 50), T::vorahnung);
}

TEST(RegieTakt, ARequestThatNeverEndsBlocksFor25Seconds)
{
    test::ManualClock clock;
    RegieTakt takt(10);
    takt.started(1, clock.now(), 0);
    clock.advance(25);
    // At exactly 25 s the request still blocks; only beyond that is it given up, and want() itself
    // then clears inFlight.
    EXPECT_FALSE(takt.want(T::takt, clock.now(), 100));
    clock.advance(0.1);
    EXPECT_TRUE(takt.want(T::takt, clock.now(), 100));
    EXPECT_FALSE(takt.inFlight);
}

TEST(RegieTakt, OnlyTheSameIdFinishes)
{
    RegieTakt takt(10);
    takt.started(1, 0, 0);
    takt.started(2, 4, 0);
    takt.finished(1);
    // Request 2 has taken the place of 1, so the late end of 1 must not release it.
    EXPECT_EQ(takt.inFlight, 2);
    takt.finished(2);
    EXPECT_FALSE(takt.inFlight);
    takt.pending = T::stelle;
    takt.reset();
    // reset() clears the held event and the request state but keeps the period of 10.
    EXPECT_EQ(takt, RegieTakt(10));
    EXPECT_EQ(RegieTakt(17).takt, 17);
}

TEST(RegieTakt, TaktPeriodAndWordsSinceTheLastRequest)
{
    RegieTakt takt(12);
    takt.started(1, 100, 40);
    takt.finished(1);
    // Both time and words count from the start at 100 s with 40 words. Takt needs the full 12 s
    // and 8 new words, so 47 is one short and 48 enough; satz needs 5 s and 6 words, reached at
    // 105 with 46.
    EXPECT_FALSE(takt.want(T::takt, 111.9, 60));
    EXPECT_FALSE(takt.want(T::takt, 112, 47));
    EXPECT_TRUE(takt.want(T::takt, 112, 48));
    EXPECT_FALSE(takt.want(T::satz, 104.9, 60));
    EXPECT_TRUE(takt.want(T::satz, 105, 46));
}

TEST(RegieSignale, AnnouncedReadings)
{
    EXPECT_TRUE(RegieSignale::liestGleich("Ich zeige euch das in Johannes 3", 10));
    EXPECT_TRUE(RegieSignale::liestGleich("und dann vers 16", 10));
    EXPECT_TRUE(RegieSignale::liestGleich("und dann Verse 12 bis 14", 10));
    EXPECT_TRUE(RegieSignale::liestGleich("Er sagte, heißt es", 10));
    EXPECT_TRUE(RegieSignale::liestGleich("Das möchte ich vorlesen", 10));
    // The second argument limits how many of the last words are looked at. This sentence has
    // eleven words, so "Wir" falls outside the last ten and the phrase is no longer whole; one
    // word fewer and it counts.
    EXPECT_FALSE(RegieSignale::liestGleich("Wir lesen eins zwei drei vier fünf sechs sieben acht neun", 10));
    EXPECT_TRUE(RegieSignale::liestGleich("Wir lesen eins zwei drei vier fünf sechs sieben acht", 10));
    EXPECT_FALSE(RegieSignale::liestGleich("Ich zeige euch das", 0));
    // "Vers" at the start of a longer word is no verse, even with a number behind it.
    EXPECT_FALSE(RegieSignale::liestGleich("die Versammlung 3", 10));
    EXPECT_FALSE(RegieSignale::liestGleich("", 10));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
