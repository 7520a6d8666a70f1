#include "platform/system/EspeakNeuralVoice.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <espeak-ng/speak_lib.h>

#include "core/records/NeuralVoices.hpp"
#include "core/text/Text.hpp"
#include "platform/system/Espeak.hpp"

namespace kelvane {

namespace {

int collectNeural(short* wav, int count, espeak_EVENT* events)
{
    if (!wav || count <= 0 || !events || !events->user_data) return 0;
    auto* out = static_cast<std::vector<std::int16_t>*>(events->user_data);
    out->insert(out->end(), wav, wav + count);
    return 0;
}

// Linear interpolation is enough for espeak-ng's band-limited output.
std::vector<float> espeakResampled(const std::vector<std::int16_t>& in, double from, double to)
{
    if (in.empty() || from <= 0) return {};
    const auto n = static_cast<std::size_t>(std::llround(static_cast<double>(in.size()) * to / from));
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double pos = static_cast<double>(i) * from / to;
        const auto k = static_cast<std::size_t>(pos);
        const double frac = pos - static_cast<double>(k);
        const double a = in[std::min(k, in.size() - 1)];
        const double b = in[std::min(k + 1, in.size() - 1)];
        out[i] = static_cast<float>((a + (b - a) * frac) / 32768.0);
    }
    return out;
}

} // namespace

void EspeakNeuralVoice::initialize()
{
    if (!espeak::ready()) throw std::runtime_error("espeak-ng startet nicht");
}

NeuralVoiceStyle EspeakNeuralVoice::loadStyle(const std::string& voice)
{
    const std::string name = NeuralVoices::engineVoice(voice);
    return NeuralVoiceStyle{name, text::lower(name)};
}

std::vector<float> EspeakNeuralVoice::synthesize(const std::string& text, const std::string& language,
                                                 const NeuralVoiceStyle& style, int, float speed,
                                                 double trailingSilence)
{
    if (!espeak::ready()) throw std::runtime_error("espeak-ng startet nicht");
    if (!NeuralVoices::supports(language)) throw std::runtime_error("KI-Stimme spricht " + language + " nicht");
    std::vector<std::int16_t> samples;
    {
        std::lock_guard lock(espeak::mutex());
        const std::string name = text::lower(language) + "+" + style.data;
        if (espeak_SetVoiceByName(name.c_str()) != EE_OK) throw std::runtime_error("keine Stimme für " + language);
        const double r = std::isfinite(speed) && speed > 0 ? speed : 1.0;
        espeak_SetParameter(espeakRATE, std::clamp(static_cast<int>(std::lround(espeakRATE_NORMAL * r)), 80, 450), 0);
        espeak_SetSynthCallback(collectNeural);
        const espeak_ERROR result =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &samples);
        espeak_Synchronize();
        if (result != EE_OK) throw std::runtime_error("espeak-ng spricht nicht");
    }
    auto out = espeakResampled(samples, espeak::sampleRate(), sampleRate);
    out.insert(out.end(), static_cast<std::size_t>(std::max(trailingSilence, 0.0) * sampleRate), 0.0f);
    return out;
}

NeuralVoiceEngineFactory EspeakNeuralVoice::factory()
{
    return [] { return std::make_unique<EspeakNeuralVoice>(); };
}

} // namespace kelvane
