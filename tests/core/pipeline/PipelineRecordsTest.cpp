/*
 * Checks small value records one by one: peak and length of audio chunks, time shifts and equality
 * of recognition events, and equality and text of translation errors and pieces. The tests share
 * no state.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/records/AudioChunk.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/translation/TranslationPiece.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(AudioChunkTest, PeakAndDuration)
{
    struct Case {
        std::vector<std::int16_t> samples;
        double sampleRate;
        double peak;
        double duration;
    };
    // -32768 has no positive counterpart in 16 bits, so its magnitude has to be worked out in a
    // wider type; it then gives exactly 32768 / 32768 = 1.0.
    const std::int16_t lowest = std::numeric_limits<std::int16_t>::min();
    // The peak is the largest magnitude divided by 32768: 16384 and -16384 both give 0.5, and
    // 32767 stays just below 1. A sample rate of 0 gives a duration of 0 instead of a division by
    // zero.
    for (const Case& c : std::vector<Case>{
             {{}, 16000, 0, 0},
             {{0, 0, 0}, 16000, 0, 3.0 / 16000},
             {{100, lowest, 5}, 16000, 1.0, 3.0 / 16000},
             {{16384, -100}, 16000, 0.5, 2.0 / 16000},
             {{-16384, 100}, 8000, 0.5, 2.0 / 8000},
             {{32767}, 0, 32767.0 / 32768.0, 0},
         }) {
        AudioChunk chunk{c.samples, c.sampleRate, 1.5};
        EXPECT_DOUBLE_EQ(chunk.peak(), c.peak);
        EXPECT_DOUBLE_EQ(chunk.duration(), c.duration);
    }
    std::vector<std::int16_t> sixteenHundred(1600, 7);
    EXPECT_DOUBLE_EQ((AudioChunk{sixteenHundred, 16000, 0}).duration(), 0.1);
}

TEST(RecognitionEventTest, Shifted)
{
    struct Case {
        RecognitionEvent event;
        double offset;
        RecognitionEvent expected;
    };
    // A final moves at both ends: 1 and 2 shifted by -0.5 become 0.5 and 1.5. The end event has no
    // time and comes back unchanged.
    for (const Case& c : std::vector<Case>{
             {RecognitionEvent::partial("Gnade", 1.5), 0, RecognitionEvent::partial("Gnade", 1.5)},
             {RecognitionEvent::final("Amen", 1, 2), 0, RecognitionEvent::final("Amen", 1, 2)},
             {RecognitionEvent::ended(), 0, RecognitionEvent::ended()},
             {RecognitionEvent::ended(), 5, RecognitionEvent::ended()},
             {RecognitionEvent::partial("Gnade", 1.5), 2, RecognitionEvent::partial("Gnade", 3.5)},
             {RecognitionEvent::final("Amen", 1, 2), -0.5, RecognitionEvent::final("Amen", 0.5, 1.5)},
         }) {
        EXPECT_EQ(c.event.shifted(c.offset), c.expected);
    }
}

TEST(RecognitionEventTest, EqualityIsCaseByCase)
{
    EXPECT_NE(RecognitionEvent::partial("a", 1), RecognitionEvent::final("a", 1, 1));
    // Times are compared exactly, without a tolerance.
    EXPECT_NE(RecognitionEvent::partial("a", 1), RecognitionEvent::partial("a", 1.0000001));
    EXPECT_NE(RecognitionEvent::final("a", 1, 2), RecognitionEvent::final("b", 1, 2));
    EXPECT_EQ(RecognitionEvent::ended(), RecognitionEvent::ended());
    EXPECT_TRUE(RecognitionEvent::ended().isEnded());
    EXPECT_FALSE(RecognitionEvent::partial("", 0).isEnded());
}

TEST(TranslationErrorTest, EqualityAndText)
{
    using K = TranslationError::Kind;
    EXPECT_EQ(TranslationError::unavailable("nicht angemeldet"), TranslationError(K::unavailable, "nicht angemeldet"));
    EXPECT_NE(TranslationError::unavailable("nicht angemeldet"), TranslationError::unavailable("anders"));
    EXPECT_NE(TranslationError::unavailable("x"), TranslationError::badResponse("x"));
    // The text given to a timeout does not count in the comparison, while two unavailable errors
    // with different texts differ.
    EXPECT_EQ(TranslationError::timeout(), TranslationError(K::timeout, "ignoriert"));
    EXPECT_NE(TranslationError::timeout(), TranslationError::refused());
    EXPECT_STREQ(TranslationError::badResponse("Antwort nicht lesbar").what(), "badResponse: Antwort nicht lesbar");
    EXPECT_STREQ(TranslationError::refused().what(), "refused");

    // Caught through the base class, the error must still have its own type, kind and message;
    // catching by reference is what keeps it from being sliced.
    try {
        throw TranslationError::badResponse("unerwartete Antwort");
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const TranslationError*>(&e);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), K::badResponse);
        EXPECT_EQ(error->message(), "unerwartete Antwort");
    }
}

TEST(TranslationPieceTest, Equality)
{
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ((TranslationPiece{"en", "Grace"}), (TranslationPiece{"en", "Grace"}));
    EXPECT_NE((TranslationPiece{"en", "Grace"}), (TranslationPiece{"fr", "Grace"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
