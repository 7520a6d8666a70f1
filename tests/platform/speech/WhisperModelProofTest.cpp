/*
 * Checks how the proof of a model counts recognised words, and that the whole proof refuses a
 * generated model and passes a real one.
 */
#include "platform/speech/WhisperModelProof.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "fakes/WhisperModelWriter.hpp"
#include "platform/system/EspeakSynthesizer.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The share is words found divided by words in the sentence, which has ten. " Good morning!" holds
// two of them, so 2 / 10 = 0.2. Text of punctuation alone gives no words and therefore 0.
TEST(WhisperModelProof, CountsTheSentencesWordsWithoutCaseOrPunctuation)
{
    struct Case {
        const char* heard;
        double share;
    };
    const std::string sentence = "Good morning. Today we read from the book of life.";
    const Case cases[] = {
        {" Good morning. Today we read from the book of life.", 1.0},
        {"good morning, today we read from the book of life", 1.0},
        {" Good morning!", 2.0 / 10.0},
        {"", 0.0},
        {" ¡ ¿ ", 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(WhisperModelProof::wordsFound(sentence, c.heard), c.share) << c.heard;
}

TEST(WhisperModelProof, AModelThatRecognisesNothingFails)
{
    // Skipped without an English voice, as the proof needs the sample sentence spoken.
    if (EspeakSynthesizer::installedVoices({"en"}).empty()) GTEST_SKIP() << "espeak-ng has no English voice";
    test::TempDir dir;
    const auto why =
        WhisperModelProof::check(test::writeWhisperModel(dir / "ggml-tiny.bin", {"tiny", 8, 1, 1, 8, 1, 1, 51865}));
    // A result means failure and holds the reason; nullopt means the model passed. Fatal, because
    // the next line dereferences it.
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->starts_with("Whisper-Modell ggml-tiny.bin erkennt den Probesatz nicht (")) << *why;
}

// A real model (KELVANELIVE_WHISPER_TEST_MODEL) passes: the sentence is one every size writes.
TEST(WhisperModelProof, ARealModelPasses)
{
    const char* real = std::getenv("KELVANELIVE_WHISPER_TEST_MODEL");
    // A variable that is set but empty counts as not set.
    if (!real || !*real) GTEST_SKIP() << "KELVANELIVE_WHISPER_TEST_MODEL not set";
    if (EspeakSynthesizer::installedVoices({"en"}).empty()) GTEST_SKIP() << "espeak-ng has no English voice";
    EXPECT_EQ(WhisperModelProof::check(real), std::nullopt);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
