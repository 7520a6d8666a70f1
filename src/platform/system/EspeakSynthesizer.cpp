#include "platform/system/EspeakSynthesizer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <espeak-ng/speak_lib.h>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "platform/system/Espeak.hpp"
#include "platform/system/SynthesisGate.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

bool voiceMatches(std::string_view voiceLanguage, std::string_view code)
{
    const std::string v = text::lower(voiceLanguage);
    const std::string c = text::lower(code);
    return v == c || v.starts_with(c + "-") || v.starts_with(c + "_");
}

// What one synthesis has heard so far, handed to espeak-ng's callback.
struct EspeakCollector {
    std::vector<std::int16_t> samples;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point deadline;
    double firstBuffer = -1;
    bool timedOut = false;
};

int collect(short* wav, int count, espeak_EVENT* events)
{
    if (!events || !events->user_data) return 0;
    auto* out = static_cast<EspeakCollector*>(events->user_data);
    const auto now = std::chrono::steady_clock::now();
    // Returning 1 stops espeak-ng: a text that takes too long ends here, not at its end.
    if (now >= out->deadline) {
        out->timedOut = true;
        return 1;
    }
    if (!wav || count <= 0) return 0;
    if (out->firstBuffer < 0) out->firstBuffer = std::chrono::duration<double>(now - out->started).count();
    out->samples.reserve(out->samples.size() + static_cast<std::size_t>(count));
    out->samples.insert(out->samples.end(), wav, wav + count);
    return 0;
}

std::string synthesisSecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

} // namespace

EspeakSynthesizer::SynthesisError EspeakSynthesizer::SynthesisError::noVoice(const std::string& language)
{
    return SynthesisError(Kind::noVoice, language, "keine Stimme für " + language);
}

EspeakSynthesizer::SynthesisError EspeakSynthesizer::SynthesisError::noAudio()
{
    return SynthesisError(Kind::noAudio, "", "Systemstimme lieferte kein Audio");
}

EspeakSynthesizer::SynthesisError EspeakSynthesizer::SynthesisError::timedOut(double seconds)
{
    return SynthesisError(Kind::timeout, "", "Systemstimme nach " + synthesisSecondsText(seconds) + " s nicht fertig");
}

EspeakSynthesizer::EspeakSynthesizer(double timeout)
    : timeout_(std::isfinite(timeout) && timeout > 0 ? timeout : defaultTimeout)
{
}

EspeakSynthesizer::~EspeakSynthesizer() { pool_.join(); }

std::vector<EspeakSynthesizer::InstalledVoice> EspeakSynthesizer::installedVoices(
    const std::vector<std::string>& languages)
{
    std::vector<InstalledVoice> out;
    for (auto& v : espeak::voices()) {
        auto code = std::find_if(languages.begin(), languages.end(),
                                 [&](const std::string& c) { return voiceMatches(v.language, c); });
        if (!languages.empty() && code == languages.end()) continue;
        InstalledVoice voice;
        voice.id = std::move(v.identifier);
        voice.name = v.name.empty() ? voice.id : std::move(v.name);
        voice.language = code == languages.end() ? v.language : *code;
        voice.locale = std::move(v.language);
        voice.quality = "default";
        // A voice without a gender has none: the pages show nothing rather than a word.
        voice.gender = v.gender == 1 ? "male" : v.gender == 2 ? "female" : "";
        out.push_back(std::move(voice));
    }
    return out;
}

std::optional<EspeakSynthesizer::InstalledVoice> EspeakSynthesizer::mainVoice(const std::string& language)
{
    auto voices = installedVoices({language});
    if (voices.empty()) return std::nullopt;
    const std::string code = text::lower(language);
    // The language's own voice file (gmw/en, roa/fr) first, then its plain locale, then the
    // locale doubled (fr-fr); the speech-synthesis front ends (mb/…) last.
    auto rank = [&](const InstalledVoice& v) {
        const std::string id = text::lower(v.id);
        const std::string base = id.substr(id.rfind('/') == std::string::npos ? 0 : id.rfind('/') + 1);
        const std::string locale = text::lower(v.locale);
        if (id.starts_with("mb/")) return 9;
        if (base == code) return 0;
        if (locale == code) return 1;
        if (locale == code + "-" + code) return 2;
        return 5;
    };
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const InstalledVoice& a, const InstalledVoice& b) { return rank(a) < rank(b); });
    return voices.front();
}

std::optional<std::string> EspeakSynthesizer::voiceName(const std::string& identifier)
{
    for (auto& v : espeak::voices())
        if (v.identifier == identifier) return v.name.empty() ? v.identifier : v.name;
    return std::nullopt;
}

AudioChunk EspeakSynthesizer::speak(const std::string& text, const std::string& language, double rate)
{
    return speakWith(text, language, rate, std::nullopt, std::nullopt).chunk;
}

EspeakSynthesizer::Measured EspeakSynthesizer::speakWith(const std::string& text, const std::string& language,
                                                         double rate, const std::optional<std::string>& gender,
                                                         const std::optional<std::string>& identifier, double timeout)
{
    if (!espeak::ready()) throw std::runtime_error("espeak-ng startet nicht");
    std::optional<std::string> named;
    if (identifier && !identifier->empty() && voiceName(*identifier)) named = identifier;
    // espeak-ng falls back to its default voice for unknown languages: refuse instead of
    // speaking the text in a wrong voice.
    const auto main = named ? std::nullopt : mainVoice(language);
    if (!named && !main) throw SynthesisError::noVoice(language);
    EspeakCollector collector;
    collector.started = std::chrono::steady_clock::now();
    // An hour at most, so the deadline stays a time the clock can hold.
    const double limit = std::isfinite(timeout) ? std::clamp(timeout, 0.0, 3600.0) : defaultTimeout;
    collector.deadline = collector.started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(limit));
    espeak_ERROR result = EE_OK;
    {
        std::lock_guard lock(espeak::mutex());
        if (named) {
            if (espeak_SetVoiceByFile(named->c_str()) != EE_OK) throw SynthesisError::noVoice(language);
        } else {
            espeak_VOICE wanted{};
            const std::string locale = text::lower(main->locale);
            wanted.languages = locale.c_str();
            wanted.gender = gender == "female" ? 2 : gender == "male" ? 1 : 0;
            if (espeak_SetVoiceByProperties(&wanted) != EE_OK) throw SynthesisError::noVoice(language);
        }
        const double r = std::isfinite(rate) && rate > 0 ? rate : 1.0;
        espeak_SetParameter(espeakRATE, std::clamp(static_cast<int>(std::lround(espeakRATE_NORMAL * r)), 80, 450), 0);
        espeak_SetSynthCallback(collect);
        result =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &collector);
        espeak_Synchronize();
    }
    if (collector.timedOut) throw SynthesisError::timedOut(timeout);
    if (result != EE_OK) throw std::runtime_error("espeak-ng spricht nicht");
    const int sampleRate = espeak::sampleRate();
    if (collector.samples.empty() || sampleRate <= 0) throw SynthesisError::noAudio();
    Measured m;
    m.chunk.samples = std::move(collector.samples);
    m.chunk.sampleRate = sampleRate;
    m.firstBuffer = collector.firstBuffer;
    m.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - collector.started).count();
    return m;
}

asio::awaitable<std::vector<std::string>> EspeakSynthesizer::availableLanguages()
{
    std::vector<std::string> codes;
    for (const auto& voice : installedVoices({})) codes.push_back(voice.language);
    co_return codes;
}

asio::awaitable<std::optional<std::string>> EspeakSynthesizer::voiceDescription(std::string language)
{
    auto voice = mainVoice(language);
    if (!voice) co_return std::nullopt;
    co_return "Systemstimme " + voice->name;
}

asio::awaitable<AudioChunk> EspeakSynthesizer::synthesizeAtRate(std::string text, std::string language, double rate)
{
    const Measured m =
        co_await synthesizeMeasured(std::move(text), std::move(language), rate, std::nullopt, std::nullopt);
    co_return m.chunk;
}

asio::awaitable<EspeakSynthesizer::Measured> EspeakSynthesizer::synthesizeMeasured(
    std::string text, std::string language, double rate, std::optional<std::string> gender,
    std::optional<std::string> identifier)
{
    // No voice is known before the gate: such a text never waits there.
    if (!(identifier && !identifier->empty() && voiceName(*identifier)) && !mainVoice(language))
        throw SynthesisError::noVoice(language);
    auto& gate = SynthesisGate::shared();
    co_await gate.acquire();
    SynthesisPermit permit(gate);
    auto job = [](std::string text, std::string language, double rate, std::optional<std::string> gender,
                  std::optional<std::string> identifier, double timeout) -> asio::awaitable<Measured> {
        co_return speakWith(text, language, rate, gender, identifier, timeout);
    }(std::move(text), std::move(language), rate, std::move(gender), std::move(identifier), timeout_);
    co_return co_await asio::co_spawn(pool_.get_executor(), std::move(job), asio::use_awaitable);
}

std::string toJSON(const std::vector<EspeakSynthesizer::InstalledVoice>& voices)
{
    JSON list = JSON::array();
    for (const auto& v : voices)
        list.push_back(JSON{{"id", v.id},
                            {"name", v.name},
                            {"locale", v.locale},
                            {"language", v.language},
                            {"quality", v.quality},
                            {"gender", v.gender}});
    return json::dump(list);
}

} // namespace kelvane
