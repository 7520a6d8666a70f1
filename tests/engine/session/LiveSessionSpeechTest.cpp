// Real English speech (LibriVox clips of pocketsphinx-testdata) through the replay input, the
// on-device recognizer (PocketSphinx) and the session's commit and translation.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/text/EditDistance.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path& librivox = test::librivoxClips;

using test::wavSamples;

// Brings reference and recognized text to one form, so that case and punctuation do not count as
// errors: "Don't stop!" gives "don't" and "stop". A word with nothing but punctuation is dropped.
// The cast is needed because isalnum is undefined for negative char values.
std::vector<std::string> normalizedWords(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& word : splitWords(text)) {
        std::string w;
        for (char c : text::lower(word))
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') w += c;
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

// Word error rate: edit distance of the word sequences over the reference length.
double wordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis)
{
    // Three edits against ten reference words give 0.3. Extra words count too, so the rate can
    // exceed 1. An empty reference gives 0 instead of a division by zero.
    return reference.empty()
               ? 0
               : static_cast<double>(text::editDistance(reference, hypothesis)) / static_cast<double>(reference.size());
}

TEST(LiveSessionRealSpeech, LibriVoxClipsGiveTheirWordsAndTranslations)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the decoder is too slow under ThreadSanitizer to keep up with the replay";
#endif
    if (!fs::exists(librivox / "transcription") || !fs::exists("/usr/share/pocketsphinx/model/en-us"))
        GTEST_SKIP() << "pocketsphinx-testdata or the en-us model is not installed";
    std::vector<std::string> reference;
    // One second of silence at 16 kHz comes before the first clip.
    std::vector<std::int16_t> audio(16000, 0);
    std::ifstream ids(librivox / "transcription");
    std::string line;
    while (std::getline(ids, line)) {
        // A line holds the spoken words and then the clip's id in parentheses: "hello world
        // (clip1)" gives the id "clip1" and two words. Searching from the end finds the last pair,
        // and a line without one is skipped.
        auto open = line.rfind('(');
        auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        auto id = line.substr(open + 1, close - open - 1);
        auto samples = wavSamples(librivox / (id + ".wav"));
        ASSERT_FALSE(samples.empty()) << id;
        audio.insert(audio.end(), samples.begin(), samples.end());
        audio.insert(audio.end(), 24000, 0); // 1.5 s of silence closes the sentence
        for (auto& w : normalizedWords(line.substr(0, open)))
            if (w != "s") reference.push_back(w); // the <s> and </s> marks
    }
    test::SessionRig rig;
    // All clips go into one recording, written before the session is built around the input that
    // names it.
    const auto wav = (rig.dir / "librivox.wav").string();
    test::writeWAV(wav, 16000, 1, audio);
    rig.build(
        R"({"sourceLanguage": "en", "sourceDefaultsVersion": 1, "translatorEngine": "fake", "translationTimeout": 5})",
        [&](LiveSessionConfig& c) { c.audioSource = std::make_shared<ReplayInput>(wav, 2.0); }, false);
    // The listener for "de" joins before the start, so the language is already wanted when the
    // first sentence is committed.
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected("de", false); });
    rig.await([&] { return rig.session->start(); });
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 120s));
    // Translations can still arrive after the audio has ended. The result is not checked: if two
    // per sentence do not come within the five seconds, the test goes on with those it has.
    rig.runUntil(
        [&] { return rig.all<PipelineEvent::Translation>().size() >= 2 * rig.all<PipelineEvent::Sentence>().size(); },
        5s);

    std::vector<std::string> heard;
    std::string text;
    for (const auto& s : rig.all<PipelineEvent::Sentence>()) {
        text += s.value.text + " | ";
        for (auto& w : normalizedWords(s.value.text)) heard.push_back(w);
    }
    const double who = wordErrorRate(reference, heard);
    std::cout << "LibriVox: " << reference.size() << " Wörter, Wortfehlerrate " << who << "\n" << text << "\n";
    // A loose bound: the errors must stay below half the number of reference words, so the test
    // does not depend on an exact transcript.
    EXPECT_LT(who, 0.5);
    EXPECT_TRUE(rig.logged("Erkennung bereit: en_US, Modell vorhanden"));
    const auto translations = rig.all<PipelineEvent::Translation>();
    ASSERT_FALSE(translations.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // "de" translation has to begin with "[de] ".
    for (const auto& t : translations) EXPECT_EQ(t.text.rfind("[" + t.language + "] ", 0), 0u);
    EXPECT_EQ(rig.probe().translation().tracker->last(), "Attrappe");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
