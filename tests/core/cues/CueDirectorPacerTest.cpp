/*
 * Checks when a new cue director request may start and which readings count as announced. Times
 * and word counts are passed in as plain numbers or from a manual clock, so no test sleeps. The
 * pacer is driven in the order started, want, finished, duePending: want answers for the moment of
 * the call, while an event that comes too early stays in pending until duePending hands it out.
 */
#include "core/cues/CueDirectorPacer.hpp"

#include <gtest/gtest.h>

#include "core/cues/ReadingAnnouncements.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using T = CueDirectorRequest::Trigger;

TEST(CueDirectorPacer, FirstRequestNeedsOnlyItsWords)
{
    // With no request started yet there is no gap or period to wait for, so time 0 is fine. Only
    // the words count: six for a sentence end, eight for the pacer, none for a passage.
    CueDirectorPacer pacer(10);
    EXPECT_FALSE(pacer.want(T::sentenceEnd, 0, 5));
    EXPECT_TRUE(pacer.want(T::sentenceEnd, 0, 6));
    EXPECT_FALSE(pacer.want(T::pacer, 0, 7));
    EXPECT_TRUE(pacer.want(T::pacer, 0, 8));
    EXPECT_TRUE(pacer.want(T::passage, 0, 0));
    EXPECT_FALSE(pacer.pending);
}

TEST(CueDirectorPacer, EventsWaitAndComeDueOnce)
{
    test::ManualClock clock;
    CueDirectorPacer pacer(10);
    pacer.started(1, clock.now(), 0);
    pacer.finished(1);
    clock.advance(2.0);
    EXPECT_FALSE(pacer.want(T::passage, clock.now(), 0));
    EXPECT_EQ(pacer.pending, T::passage);
    // Two seconds after the start is still too early, even though the request has finished. At 3.1
    // s the event is due, and handing it out clears it, so the second call gives nothing.
    EXPECT_FALSE(pacer.duePending(clock.now(), 0));
    clock.advance(1.1);
    EXPECT_EQ(pacer.duePending(clock.now(), 0), T::passage);
    EXPECT_FALSE(pacer.duePending(clock.now(), 0));
}

TEST(CueDirectorPacer, ARunningRequestHoldsEventsAndDropsTheRest)
{
    test::ManualClock clock;
    CueDirectorPacer pacer(10);
    pacer.started(1, clock.now(), 0);
    clock.advance(5);
    EXPECT_FALSE(pacer.want(T::sentenceEnd, clock.now(), 50));
    EXPECT_FALSE(pacer.want(T::pacer, clock.now(), 50));
    // Sentence end and pacer come round again, so they are dropped. Overlay and hunch are kept,
    // but there is one slot: the later hunch replaces the overlay.
    EXPECT_FALSE(pacer.pending);
    EXPECT_FALSE(pacer.want(T::overlay, clock.now(), 50));
    EXPECT_FALSE(pacer.want(T::hunch, clock.now(), 50));
    EXPECT_EQ(pacer.pending, T::hunch);
    EXPECT_FALSE(pacer.duePending(clock.now(), 50));
    pacer.finished(1);
    EXPECT_EQ(pacer.duePending(clock.now(), 50), T::hunch);
}

TEST(CueDirectorPacer, ARequestThatNeverEndsBlocksFor25Seconds)
{
    test::ManualClock clock;
    CueDirectorPacer pacer(10);
    pacer.started(1, clock.now(), 0);
    // Exactly 25 s still blocks; at 25.1 s want gives the request up and clears inFlight itself.
    clock.advance(25);
    EXPECT_FALSE(pacer.want(T::pacer, clock.now(), 100));
    clock.advance(0.1);
    EXPECT_TRUE(pacer.want(T::pacer, clock.now(), 100));
    EXPECT_FALSE(pacer.inFlight);
}

TEST(CueDirectorPacer, OnlyTheSameIdFinishes)
{
    CueDirectorPacer pacer(10);
    pacer.started(1, 0, 0);
    pacer.started(2, 4, 0);
    // A late end of request 1 must not free the slot that request 2 has taken over.
    pacer.finished(1);
    EXPECT_EQ(pacer.inFlight, 2);
    pacer.finished(2);
    EXPECT_FALSE(pacer.inFlight);
    pacer.pending = T::passage;
    pacer.reset();
    EXPECT_EQ(pacer, CueDirectorPacer(10));
    EXPECT_EQ(CueDirectorPacer(17).pacer, 17);
}

TEST(CueDirectorPacer, PacerPeriodAndWordsSinceTheLastRequest)
{
    CueDirectorPacer pacer(12);
    pacer.started(1, 100, 40);
    pacer.finished(1);
    // Counted from the start at 100 with 40 words: 11.9 s is short of the period of 12, and 47 -
    // 40 = 7 words are one too few.
    EXPECT_FALSE(pacer.want(T::pacer, 111.9, 60));
    EXPECT_FALSE(pacer.want(T::pacer, 112, 47));
    EXPECT_TRUE(pacer.want(T::pacer, 112, 48));
    // A sentence end needs 5 s and 6 words. Going back in time works because a granted want
    // records no start; only started does.
    EXPECT_FALSE(pacer.want(T::sentenceEnd, 104.9, 60));
    EXPECT_TRUE(pacer.want(T::sentenceEnd, 105, 46));
}

TEST(ReadingAnnouncements, AnnouncedReadings)
{
    EXPECT_TRUE(ReadingAnnouncements::readsSame("Ich zeige euch das in Johannes 3", 10));
    EXPECT_TRUE(ReadingAnnouncements::readsSame("und dann vers 16", 10));
    EXPECT_TRUE(ReadingAnnouncements::readsSame("und dann Verse 12 bis 14", 10));
    EXPECT_TRUE(ReadingAnnouncements::readsSame("Er sagte, heißt es", 10));
    EXPECT_TRUE(ReadingAnnouncements::readsSame("Das möchte ich vorlesen", 10));
    // Eleven words fail and ten pass: the second argument limits how many words from the end are
    // looked at.
    EXPECT_FALSE(ReadingAnnouncements::readsSame("Wir lesen eins zwei drei vier fünf sechs sieben acht neun", 10));
    EXPECT_TRUE(ReadingAnnouncements::readsSame("Wir lesen eins zwei drei vier fünf sechs sieben acht", 10));
    EXPECT_FALSE(ReadingAnnouncements::readsSame("Ich zeige euch das", 0));
    // "Versammlung" merely begins with "vers", so the number after it makes no verse.
    EXPECT_FALSE(ReadingAnnouncements::readsSame("die Versammlung 3", 10));
    EXPECT_FALSE(ReadingAnnouncements::readsSame("", 10));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
