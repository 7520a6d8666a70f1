// The decoder's partials with real weights: whisper-tiny as the WhisperTinyFromHub fixture
// installs it into the hub's cache folder, a LibriVox sentence with a pause inside it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Text.hpp"
#include "platform/speech/SpeechTestSupport.hpp"
#include "platform/speech/StreamTranscriber.hpp"
#include "platform/speech/WhisperDecoder.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "support/SpokenWords.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

fs::path hubTinyModel()
{
    const char* home = std::getenv("HF_HOME");
    if (home && *home) return fs::path(home) / "kelvane-whisper" / "ggml-tiny.bin";
    const char* user = std::getenv("HOME");
    return fs::path(user ? user : "/tmp") / ".cache" / "huggingface" / "kelvane-whisper" / "ggml-tiny.bin";
}

// Whether some run of two words or more comes again right after itself ("he was not he was not").
bool saysAPhraseTwice(std::string_view text)
{
    auto w = test::spokenWords(text);
    for (std::size_t n = 2; 2 * n <= w.size(); ++n)
        for (std::size_t i = 0; i + 2 * n <= w.size(); ++i)
            if (std::equal(w.begin() + long(i), w.begin() + long(i + n), w.begin() + long(i + n))) return true;
    return false;
}

// The phones get every sentence a partial completes, so a partial that says its first words
// over and over puts each repetition on them as a sentence of its own.
TEST(WhisperDecoderHub, APartialOfTheFirstSecondSaysItsWordsOnce)
{
    // Run by the ctest entry with the fixture that installs the model.
    if (!std::getenv("KELVANELIVE_WHISPER_HUB_TEST")) GTEST_SKIP() << "only with the WhisperTinyFromHub fixture";
    const std::string clip = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav";
    if (!fs::exists(clip)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    ASSERT_TRUE(fs::exists(hubTinyModel())) << hubTinyModel();

    std::vector<std::int16_t> audio(8000, 0);
    auto spoken = test::readWAV(clip);
    audio.insert(audio.end(), spoken.begin(), spoken.end());
    audio.insert(audio.end(), 32000, 0);

    // The prompt a service gets from the standard glossary.
    const std::vector<std::string> hints{"Hauskreis",
                                         "Kindergottesdienst",
                                         "Kollekte",
                                         "Jünger",
                                         "Bergpredigt",
                                         "Gleichnis",
                                         "Gottesdienst",
                                         "Predigt",
                                         "Abendmahl",
                                         "Taufe",
                                         "Segen",
                                         "Lobpreis",
                                         "Gebet",
                                         "Gemeinde",
                                         "Heiliger Geist",
                                         "Gnade",
                                         "Sünde",
                                         "Vergebung",
                                         "Auferstehung",
                                         "Evangelium",
                                         "Buße",
                                         "Halleluja",
                                         "Amen"};
    // Decodes inline on a clock that stands still: every partial that falls due is decoded,
    // however slow the machine.
    WhisperDecoder decoder(
        WhisperModel::shared(hubTinyModel())->makeEngine(), {"en", hints, 2}, {}, [] { return 0.0; },
        WhisperDecodeRunner::inlined());
    test::Events events;
    StreamTranscriber transcriber(decoder, [&](RecognitionEvent e) { events.push_back(std::move(e)); });
    for (const auto& chunk : test::chunksOf(audio)) transcriber.feed(chunk);
    transcriber.finish();

    ASSERT_GE(decoder.counts().partialDecodes, 1);
    auto partials = test::partialsOf(events);
    ASSERT_FALSE(partials.empty());
    for (const auto& partial : partials) EXPECT_FALSE(saysAPhraseTwice(partial.text)) << partial.text;
    std::string heard;
    for (const auto& final : test::finalsOf(events)) heard += final.text + " ";
    EXPECT_FALSE(saysAPhraseTwice(heard)) << heard;
    auto got = test::spokenWords(heard);
    const std::vector<std::string> reference{"he", "was", "not", "an", "ill", "disposed", "young", "man"};
    // The reader pauses after "not", so the sentence may come as two finals.
    EXPECT_EQ(got, reference) << heard;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
