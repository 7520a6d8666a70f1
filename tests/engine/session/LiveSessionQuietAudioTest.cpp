// Sounds that are not speech through the whole chain (replay input, the recognizer of the
// sermon language, the sound gate, the commit) put nothing on a phone; real speech through the
// same chain still arrives. The benchmark (bench/QuietAudioBench.cpp) plays ten minutes of each.
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "engine/QuietAudio.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
namespace quiet = test::quiet;
using namespace std::chrono_literals;

const fs::path fixtures = test::dataPath("sound");
const fs::path sphinxModels = "/usr/share/pocketsphinx/model/en-us";
const fs::path librivox = "/usr/share/pocketsphinx/test/data/librivox";

std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& t : texts) out += "„" + t + "“ ";
    return out;
}

// Every sound of the benchmark. In the singing's held vowels (two short recordings in turn) the
// classifier hears the window over each cut between them as speech; an open line PocketSphinx
// found there reached a phone while the gate judged it on two windows, that cut one of them.
const std::vector<quiet::Sound>& suiteSounds = quiet::allSounds();

// KELVANE_QUIET_SECONDS plays each sound longer than the suite's half minute (the benchmark's
// ten minutes through the same test, where the benchmark cannot be built).
double seconds(double suite)
{
    const char* set = std::getenv("KELVANE_QUIET_SECONDS");
    return set && std::atof(set) > 0 ? std::atof(set) : suite;
}

class QuietAudioEnglish : public ::testing::TestWithParam<quiet::Sound> {};

// Half a minute of each: enough for PocketSphinx to invent words in room noise, applause and
// singing (before the gate held its partial lines back, 3, 17 and 29 of them reached the phones,
// and applause committed five one-word sentences).
TEST_P(QuietAudioEnglish, PutsNothingOnAPhone)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the decoder is too slow under ThreadSanitizer to keep up with the replay";
#endif
    if (!fs::exists(sphinxModels)) GTEST_SKIP() << "PocketSphinx's en-us model is not installed";
    test::TempDir scratch;
    const double length = seconds(30);
    const auto audio = quiet::make(GetParam(), length, fixtures, scratch.path());
    if (!audio.missing.empty()) GTEST_SKIP() << audio.missing;
    const auto wav = scratch.path() / "sound.wav";
    test::writeWAV(wav.string(), 16000, 1, audio.samples);
    const auto counts =
        quiet::replay(wav, {"en", {}, 2.0, true}, std::chrono::seconds(static_cast<long>(length * 2 + 120)));
    ASSERT_TRUE(counts.finished);
    std::cout << quiet::name(GetParam()) << ": " << counts.sentences << " Sätze, " << counts.partials
              << " Zwischentexte, " << counts.provisionals << " vorläufige Zeilen, " << counts.heldBack
              << " zurückgehalten, " << counts.droppedChunks << " verlorene Blöcke\n";
    EXPECT_EQ(counts.sentences, 0) << joined(counts.sentenceTexts);
    EXPECT_EQ(counts.partials, 0) << joined(counts.partialTexts);
    EXPECT_EQ(counts.provisionals, 0);
}

INSTANTIATE_TEST_SUITE_P(Sounds, QuietAudioEnglish, ::testing::ValuesIn(suiteSounds),
                         [](const auto& info) { return std::string(quiet::name(info.param)); });

// Whisper on the same sounds, with German as the sermon language. The model is the hub's base
// model converted to whisper.cpp's format; KELVANE_WHISPER_MODEL names its file.
class QuietAudioGerman : public ::testing::TestWithParam<quiet::Sound> {};

TEST_P(QuietAudioGerman, PutsNothingOnAPhone)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Whisper is too slow under ThreadSanitizer to keep up with the replay";
#endif
    const char* model = std::getenv("KELVANE_WHISPER_MODEL");
    if (!model || !fs::exists(model)) GTEST_SKIP() << "KELVANE_WHISPER_MODEL names no Whisper model";
    test::TempDir scratch;
    const auto audio = quiet::make(GetParam(), 20, fixtures, scratch.path());
    if (!audio.missing.empty()) GTEST_SKIP() << audio.missing;
    const auto wav = scratch.path() / "sound.wav";
    test::writeWAV(wav.string(), 16000, 1, audio.samples);
    const auto counts = quiet::replay(wav, {"de", model, 1.0, true}, 600s);
    ASSERT_TRUE(counts.finished);
    std::cout << quiet::name(GetParam()) << ": " << counts.sentences << " Sätze, " << counts.partials
              << " Zwischentexte, " << counts.provisionals << " vorläufige Zeilen, " << counts.heldBack
              << " zurückgehalten\n";
    EXPECT_EQ(counts.sentences, 0) << joined(counts.sentenceTexts);
    EXPECT_EQ(counts.partials, 0) << joined(counts.partialTexts);
    EXPECT_EQ(counts.provisionals, 0);
}

INSTANTIATE_TEST_SUITE_P(Sounds, QuietAudioGerman, ::testing::ValuesIn(suiteSounds),
                         [](const auto& info) { return std::string(quiet::name(info.param)); });

// Real speech through the same chain and the same gate: every sentence still arrives, none is
// held back, and its partial lines reach the phones.
TEST(QuietAudioSpeech, LibriVoxSentencesStillArrive)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the decoder is too slow under ThreadSanitizer to keep up with the replay";
#endif
    if (!fs::exists(sphinxModels) || !fs::exists(librivox)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    test::TempDir scratch;
    const auto wav = scratch.path() / "librivox.wav";
    test::writeWAV(wav.string(), 16000, 1, quiet::librivox(scratch.path()));
    const auto counts = quiet::replay(wav, {"en", {}, 2.0, true}, 120s);
    ASSERT_TRUE(counts.finished);
    std::cout << "LibriVox: " << counts.sentences << " Sätze, " << counts.partials << " Zwischentexte, "
              << counts.heldBack << " zurückgehalten: " << joined(counts.sentenceTexts) << "\n";
    EXPECT_EQ(counts.heldBack, 0) << joined(counts.log);
    EXPECT_GE(counts.sentences, 5) << "five clips, a sentence or more each";
    EXPECT_GT(counts.partials, 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
