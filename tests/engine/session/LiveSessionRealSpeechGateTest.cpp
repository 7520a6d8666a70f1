// Real English speech (the LibriVox clips of pocketsphinx-testdata) replayed through the session
// with the sound gate on, as a technician leaves it: the classifier must hear the reader as
// speech, so the gate holds back none of the sentences.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A reference, not a copy, to the folder path that the test helpers provide.
const fs::path& librivox = test::librivoxClips;

using test::wavSamples;

// Joins the clips into one recording, replays it through a full session and then counts sentences,
// hold-back log lines and translations.
TEST(LiveSessionRealSpeechGate, TheGateHoldsBackNoSentenceOfAReader)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the decoder is too slow under ThreadSanitizer to keep up with the replay";
#endif
    if (!fs::exists(librivox / "transcription") || !fs::exists("/usr/share/pocketsphinx/model/en-us"))
        GTEST_SKIP() << "pocketsphinx-testdata or the en-us model is not installed";
    // One second of silence, 16000 samples at 16000 Hz, leads in before the first clip.
    std::vector<std::int16_t> audio(16000, 0);
    for (const auto& entry : fs::directory_iterator(librivox)) {
        // The folder also holds the transcription file, so entries other than .wav are skipped.
        if (entry.path().extension() != ".wav") continue;
        auto samples = wavSamples(entry.path());
        ASSERT_FALSE(samples.empty()) << entry.path();
        audio.insert(audio.end(), samples.begin(), samples.end());
        audio.insert(audio.end(), 24000, 0); // 1.5 s of silence closes the sentence
    }
    test::SessionRig rig;
    const auto wav = (rig.dir / "librivox.wav").string();
    test::writeWAV(wav, 16000, 1, audio);
    rig.build(
        R"({"sourceLanguage": "en", "sourceDefaultsVersion": 1, "translatorEngine": "fake",)"
        R"( "translationTimeout": 5, "soundGate": true})",
        [&](LiveSessionConfig& c) { c.audioSource = std::make_shared<ReplayInput>(wav, 2.0); }, false);
    // The "de" client is connected before the start, since the last check expects translations.
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected("de", false); });
    rig.await([&] { return rig.session->start(); });
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 120s));
    // The result is not asserted: a count that stays below two per sentence costs five seconds,
    // and the checks below decide.
    rig.runUntil(
        [&] { return rig.all<PipelineEvent::Translation>().size() >= 2 * rig.all<PipelineEvent::Sentence>().size(); },
        5s);

    std::vector<std::string> held;
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    for (const auto& message : rig.logMessages())
        if (message.rfind("Rede/Gesang-Erkennung hält Satz zurück", 0) == 0) held.push_back(message);
    const auto sentences = rig.all<PipelineEvent::Sentence>();
    std::cout << "LibriVox mit Rede/Gesang-Erkennung: " << sentences.size() << " Sätze, " << held.size()
              << " zurückgehalten\n";
    // Without a minimum, a run that recognised nothing would pass the gate check.
    EXPECT_GE(sentences.size(), 4u);
    // The message operand is evaluated on failure alone, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(held.empty()) << held.front();
    EXPECT_GE(rig.all<PipelineEvent::Translation>().size(), sentences.size());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
