// The whole path with real weights: whisper-tiny as a user gets it from the Hugging Face hub
// (installed once by the WhisperTinyFromHub fixture into the hub's cache folder), a LibriVox
// clip through the replay input and Whisper, a sentence for the phone that listens in German.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/text/EditDistance.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "support/SpokenWords.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the fixture installs the model: beside the hub's own cache.
fs::path hubModels()
{
    const char* home = std::getenv("HF_HOME");
    if (home && *home) return fs::path(home) / "kelvane-whisper";
    const char* user = std::getenv("HOME");
    return fs::path(user ? user : "/tmp") / ".cache" / "huggingface" / "kelvane-whisper";
}

using test::wavSamples;

TEST(LiveSessionWhisperHub, ALibriVoxClipThroughWhisperTinyBecomesASentenceOnAPhone)
{
    // Run by the ctest entry with the fixture; alone it would download 150 MB.
    if (!std::getenv("KELVANELIVE_WHISPER_HUB_TEST")) GTEST_SKIP() << "only with the WhisperTinyFromHub fixture";
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "Whisper is too slow under ThreadSanitizer to keep up with the replay";
#endif
    const fs::path clip = test::librivoxClips / "sense_and_sensibility_01_austen_64kb-0880.wav";
    if (!fs::exists(clip)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    ASSERT_TRUE(fs::exists(hubModels() / "ggml-tiny.bin")) << hubModels();

    std::vector<std::int16_t> audio(8000, 0);
    auto samples = wavSamples(clip);
    audio.insert(audio.end(), samples.begin(), samples.end());
    audio.insert(audio.end(), 32000, 0); // the pause that ends the sentence
    test::SessionRig rig;
    const auto wav = (rig.dir / "clip.wav").string();
    test::writeWAV(wav, 16000, 1, audio);
    auto whisper = std::make_shared<WhisperModels>(hubModels());
    rig.build(
        R"({"sourceLanguage": "en", "sourceDefaultsVersion": 1, "translatorEngine": "fake", "translationTimeout": 5})",
        [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, 1.0);
            auto recognizer = std::make_shared<OnDeviceRecognizer>(
                true, OnDeviceRecognizer::Log{}, std::make_shared<SpeechModels>(std::vector{rig.dir / "keine"}),
                OnDeviceRecognizer::DecoderFactory{}, ClockPtr{}, whisper);
            // Few threads: the suite runs many programs at once, and whisper.cpp's threads wait
            // for each other at every step.
            recognizer->setWhisperThreads(2);
            // The hub's cache folder may hold larger models too (a bench or the user put them there).
            recognizer->setWhisperModel("tiny");
            c.recognizer = recognizer;
        },
        false);
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected("de", false); });
    rig.await([&] { return rig.session->start(); });
    const bool ended = rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 120s);
    std::string log;
    for (const auto& line : rig.logMessages()) log += line + "\n";
    for (const auto& s : rig.all<PipelineEvent::Sentence>()) log += "Satz: " + s.value.text + "\n";
    ASSERT_TRUE(ended) << log;
    rig.runUntil([&] { return !rig.all<PipelineEvent::Translation>().empty(); }, 30s);

    EXPECT_TRUE(rig.logged("Erkennung bereit: en, Whisper tiny"));
    std::string heard;
    for (const auto& s : rig.all<PipelineEvent::Sentence>()) heard += s.value.text + " ";
    std::cout << "Whisper tiny: " << heard << "\n";
    // The reader pauses after "not", so the sentence may come as two; where the replay cuts
    // depends on the machine's load, and a cut inside a word may cost that word.
    const auto reference = test::spokenWords("he was not an ill disposed young man");
    EXPECT_LE(text::editDistance(reference, test::spokenWords(heard)), 2u) << heard;
    const auto translations = rig.all<PipelineEvent::Translation>();
    ASSERT_FALSE(translations.empty());
    EXPECT_EQ(translations.front().language, "de");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
