/*
 * Checks how StreamTranscriber turns a run of timed chunks into partial and final events. A
 * Transcription ties a fake decoder, the transcriber and the list of its events together; feed
 * writes audio as a pattern string, and finish or abandon ends the run. The fake adds one word per
 * loud chunk (w1, w2 and so on), so texts and times can be worked out from the pattern.
 */
#include "platform/speech/StreamTranscriber.hpp"

#include <gtest/gtest.h>

#include "fakes/FakeSpeechDecoder.hpp"
#include "platform/speech/SpeechTestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::chunkAt;

struct Transcription {
    test::FakeSpeechDecoder::Counters counters;
    test::FakeSpeechDecoder decoder{&counters};
    test::Events events;
    // Declared last because it refers to the decoder and its callback writes to `events`. The
    // callback holds `this`, so a Transcription must stay where it was built.
    StreamTranscriber transcriber{decoder, [this](RecognitionEvent e) { events.push_back(std::move(e)); }};
};

// `pattern`: one character per 0.1 s chunk, '#' speech, '.' pause, from `start`.
void feed(Transcription& run, const std::string& pattern, double start)
{
    for (std::size_t i = 0; i < pattern.size(); ++i)
        run.transcriber.feed(chunkAt(start + 0.1 * double(i), pattern[i] == '#' ? 8000 : 0));
}

TEST(StreamTranscriber, PartialsWhileSpeakingAndAFinalAtThePauseOnTheChunkAxis)
{
    Transcription run;
    feed(run, "..##.", 12.0);
    run.transcriber.finish();
    // The loud chunks start at 12.2 and 12.3. Each partial carries the end of its chunk, while the
    // final runs from the start of the first loud chunk to the end of the last one.
    test::Events expected{
        RecognitionEvent::partial("w1", 12.3),
        RecognitionEvent::partial("w1 w2", 12.4),
        RecognitionEvent::final("w1 w2", 12.2, 12.4),
    };
    ASSERT_EQ(run.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (auto p = std::get_if<RecognitionEvent::Partial>(&run.events[i].value)) {
            // std::get throws when the expected event is of another kind, so a wrong order fails
            // the test as well.
            auto e = std::get<RecognitionEvent::Partial>(expected[i].value);
            EXPECT_EQ(p->text, e.text);
            EXPECT_NEAR(p->at, e.at, 1e-9);
        } else {
            auto f = std::get<RecognitionEvent::Final>(run.events[i].value);
            auto e = std::get<RecognitionEvent::Final>(expected[i].value);
            EXPECT_EQ(f.text, e.text);
            EXPECT_NEAR(f.start, e.start, 1e-9);
            EXPECT_NEAR(f.end, e.end, 1e-9);
        }
    }
}

TEST(StreamTranscriber, FinishClosesTheUtteranceInProgressAndAbandonDropsIt)
{
    Transcription finished, abandoned;
    // No pause follows the speech, so the utterance is still open when the two runs part ways.
    feed(finished, ".##", 0);
    feed(abandoned, ".##", 0);
    finished.transcriber.finish();
    abandoned.transcriber.abandon();
    ASSERT_EQ(test::finalsOf(finished.events).size(), 1u);
    EXPECT_EQ(test::finalsOf(finished.events)[0].text, "w1 w2");
    // Only finals are looked at, since the partials were already delivered before abandon.
    EXPECT_TRUE(test::finalsOf(abandoned.events).empty());
}

TEST(StreamTranscriber, AJumpOfTheChunkTimesStartsANewStretchThere)
{
    // Chunks went missing between 0.3 and 5.0 s: the words after the gap must carry the
    // times of their own chunks, not times counted on from before the gap.
    Transcription run;
    feed(run, ".##", 0);
    feed(run, "#.", 5.0);
    run.transcriber.finish();
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_NEAR(finals[0].start, 0.1, 1e-9);
    // The jump itself closes the first utterance, without a quiet chunk, and its end stays at 0.3
    // instead of stretching to 5.0.
    EXPECT_NEAR(finals[0].end, 0.3, 1e-9);
    EXPECT_EQ(finals[1].text, "w1");
    EXPECT_NEAR(finals[1].start, 5.0, 1e-9);
    EXPECT_NEAR(finals[1].end, 5.1, 1e-9);
    // One decoder stream for each side of the gap, which is also why the words count from w1
    // again.
    EXPECT_EQ(run.counters.streams, 2);
}

TEST(StreamTranscriber, SilenceAloneYieldsNothing)
{
    Transcription run;
    feed(run, ".....", 0);
    run.transcriber.finish();
    EXPECT_TRUE(run.events.empty());
}

TEST(StreamTranscriber, EndlessSpeechIsClosedAfterTheLongestUtterance)
{
    Transcription run;
    // Ten chunks make a second, so this is the longest utterance plus 0.5 s of speech without a
    // pause; finish closes the remainder.
    feed(run, std::string(std::size_t(StreamTranscriber::maxUtterance * 10) + 5, '#'), 0);
    run.transcriber.finish();
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_NEAR(finals[0].end, StreamTranscriber::maxUtterance, 1e-9);
    // The second utterance starts exactly where the first one ends, so no speech is lost or
    // counted twice at the cut.
    EXPECT_NEAR(finals[1].start, StreamTranscriber::maxUtterance, 1e-9);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
