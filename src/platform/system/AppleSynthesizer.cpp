#include "platform/system/AppleSynthesizer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <espeak-ng/speak_lib.h>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "platform/system/Espeak.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

bool voiceMatches(std::string_view voiceLanguage, std::string_view code)
{
    const std::string v = text::lower(voiceLanguage);
    const std::string c = text::lower(code);
    return v == c || v.starts_with(c + "-") || v.starts_with(c + "_");
}

int collect(short* wav, int count, espeak_EVENT* events)
{
    if (!wav || count <= 0 || !events || !events->user_data) return 0;
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    out->insert(out->end(), wav, wav + count);
    return 0;
}

} // namespace

AppleSynthesizer::AppleSynthesizer() = default;

AppleSynthesizer::~AppleSynthesizer() { pool_.join(); }

std::vector<AppleSynthesizer::InstalledVoice> AppleSynthesizer::installedVoices(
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
        voice.gender = v.gender == 1 ? "male" : v.gender == 2 ? "female" : "unknown";
        out.push_back(std::move(voice));
    }
    return out;
}

std::optional<AppleSynthesizer::InstalledVoice> AppleSynthesizer::mainVoice(const std::string& language)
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

std::optional<std::string> AppleSynthesizer::voiceName(const std::string& identifier)
{
    for (auto& v : espeak::voices())
        if (v.identifier == identifier) return v.name.empty() ? v.identifier : v.name;
    return std::nullopt;
}

AudioChunk AppleSynthesizer::speak(const std::string& text, const std::string& language, double rate)
{
    return speakWith(text, language, rate, std::nullopt, std::nullopt);
}

AudioChunk AppleSynthesizer::speakWith(const std::string& text, const std::string& language, double rate,
                                       const std::optional<std::string>& gender,
                                       const std::optional<std::string>& identifier)
{
    if (!espeak::ready()) throw std::runtime_error("espeak-ng startet nicht");
    std::optional<std::string> named;
    if (identifier && voiceName(*identifier)) named = identifier;
    // espeak-ng falls back to its default voice for unknown languages: refuse instead of
    // speaking the text in a wrong voice.
    const auto main = named ? std::nullopt : mainVoice(language);
    if (!named && !main) throw std::runtime_error("keine Stimme für " + language);
    AudioChunk chunk;
    chunk.sampleRate = espeak::sampleRate();
    std::lock_guard lock(espeak::mutex());
    if (named) {
        if (espeak_SetVoiceByFile(named->c_str()) != EE_OK) throw std::runtime_error("keine Stimme für " + language);
    } else {
        espeak_VOICE wanted{};
        const std::string locale = text::lower(main->locale);
        wanted.languages = locale.c_str();
        wanted.gender = gender == "female" ? 2 : gender == "male" ? 1 : 0;
        if (espeak_SetVoiceByProperties(&wanted) != EE_OK) throw std::runtime_error("keine Stimme für " + language);
    }
    const double r = std::isfinite(rate) && rate > 0 ? rate : 1.0;
    espeak_SetParameter(espeakRATE, std::clamp(static_cast<int>(std::lround(espeakRATE_NORMAL * r)), 80, 450), 0);
    espeak_SetSynthCallback(collect);
    const espeak_ERROR result =
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &chunk.samples);
    espeak_Synchronize();
    if (result != EE_OK) throw std::runtime_error("espeak-ng spricht nicht");
    return chunk;
}

asio::awaitable<std::vector<std::string>> AppleSynthesizer::availableLanguages()
{
    std::vector<std::string> codes;
    for (const auto& voice : installedVoices({})) codes.push_back(voice.language);
    co_return codes;
}

asio::awaitable<std::optional<std::string>> AppleSynthesizer::voiceDescription(std::string language)
{
    auto voice = mainVoice(language);
    if (!voice) co_return std::nullopt;
    co_return "Systemstimme " + voice->name;
}

asio::awaitable<AudioChunk> AppleSynthesizer::synthesizeAtRate(std::string text, std::string language, double rate)
{
    auto job = [](std::string text, std::string language, double rate) -> asio::awaitable<AudioChunk> {
        co_return speak(text, language, rate);
    }(std::move(text), std::move(language), rate);
    co_return co_await asio::co_spawn(pool_.get_executor(), std::move(job), asio::use_awaitable);
}

asio::awaitable<AppleSynthesizer::Measured> AppleSynthesizer::synthesizeMeasured(std::string text, std::string language,
                                                                                 double rate,
                                                                                 std::optional<std::string> gender,
                                                                                 std::optional<std::string> identifier)
{
    auto job = [](std::string text, std::string language, double rate, std::optional<std::string> gender,
                  std::optional<std::string> identifier) -> asio::awaitable<Measured> {
        const auto started = std::chrono::steady_clock::now();
        Measured m{speakWith(text, language, rate, gender, identifier), 0, 0};
        m.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        m.firstBuffer = m.total;
        co_return m;
    }(std::move(text), std::move(language), rate, std::move(gender), std::move(identifier));
    co_return co_await asio::co_spawn(pool_.get_executor(), std::move(job), asio::use_awaitable);
}

std::string toJSON(const std::vector<AppleSynthesizer::InstalledVoice>& voices)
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
