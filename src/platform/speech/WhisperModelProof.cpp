#include "platform/speech/WhisperModelProof.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <vector>

#include "platform/audio/MonoResampler.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "platform/system/EspeakSynthesizer.hpp"

namespace kelvane {

namespace {

constexpr double proofRate = 16000;
// Half of the words: a model that works writes nearly all of them, one that does not none.
constexpr double proofShare = 0.5;
// Enough for the small models; a large one on two threads still takes seconds, not minutes,
// and leaves the other cores to the recognizer in use.
constexpr int proofThreads = 2;

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || u >= 0x80) {
            word += char(std::tolower(u));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    return words;
}

// The sentence at 16 kHz, or nothing when the system voice cannot speak.
std::optional<std::vector<float>> spokenSentence()
{
    AudioChunk spoken;
    try {
        spoken = EspeakSynthesizer::speak(WhisperModelProof::sentence, "en", 1.0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto resampler = MonoResampler::create(spoken.sampleRate, proofRate);
    if (!resampler || spoken.samples.empty()) return std::nullopt;
    std::vector<float> input(spoken.samples.size() + std::size_t(spoken.sampleRate / 2), 0.0f);
    std::transform(spoken.samples.begin(), spoken.samples.end(), input.begin(),
                   [](std::int16_t s) { return float(s) / 32768.0f; });
    std::vector<std::int16_t> converted;
    if (!resampler->convert(input.data(), input.size(), converted)) return std::nullopt;
    std::vector<float> out(converted.size());
    std::transform(converted.begin(), converted.end(), out.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    return out;
}

} // namespace

double WhisperModelProof::wordsFound(const std::string& expected, const std::string& heard)
{
    const auto want = wordsOf(expected);
    if (want.empty()) return 1;
    const auto got = wordsOf(heard);
    const std::set<std::string> have(got.begin(), got.end());
    const auto found = std::count_if(want.begin(), want.end(), [&](const auto& w) { return have.contains(w); });
    return double(found) / double(want.size());
}

std::optional<std::string> WhisperModelProof::check(const std::filesystem::path& path)
{
    const auto speech = spokenSentence();
    if (!speech) return std::nullopt;
    const auto name = path.filename().string();
    std::string heard;
    try {
        auto model = std::make_shared<WhisperModel>(path);
        auto engine = model->makeEngine();
        WhisperEngine::Request request;
        request.samples = speech->data();
        request.count = speech->size();
        request.language = "en";
        request.threads = std::min(proofThreads, WhisperModel::threads());
        heard = engine->transcribe(request).text;
    } catch (const SpeechModelError& e) {
        return std::string("Whisper-Modell ") + name + " lässt sich nicht laden: " + e.what();
    }
    if (wordsFound(sentence, heard) >= proofShare) return std::nullopt;
    auto shown = heard;
    shown.erase(0, shown.find_first_not_of(' '));
    if (shown.size() > 80) {
        std::size_t cut = 77;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "…";
    }
    return "Whisper-Modell " + name + " erkennt den Probesatz nicht (" +
           (shown.empty() ? std::string("kein Wort") : "„" + shown + "“") + ")";
}

} // namespace kelvane
