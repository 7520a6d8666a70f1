/*
 * Softens breaths, then either stretches the speech to the residual tempo or trims its edges, and
 * levels the loudness last. The three backend wrappers differ in decay limit and added tail, and
 * the on-device path first splits the tempo between engine and stretch.
 */
#include "engine/voice/VoicePolish.hpp"

#include <algorithm>

#include "core/speakers/Loudness.hpp"
#include "core/speakers/SilenceTrim.hpp"
#include "core/speakers/SpeechShaping.hpp"
#include "core/voice/NeuralVoiceSynthesizer.hpp"
#include "platform/system/TimeStretch.hpp"

namespace kelvane {

AudioChunk VoicePolish::finish(const AudioChunk& chunk, double rate, double maxDecay, bool loudness)
{
    AudioChunk softened = BreathSoftener::apply(chunk);
    // Runs only when no stretched result is used, and reads the softened samples, not the raw
    // chunk.
    auto trimmed = [&] {
        return AudioChunk{SilenceTrim::trim(softened.samples, softened.sampleRate, SilenceTrim::lead, SilenceTrim::tail,
                                            maxDecay, SilenceTrim::Edges::block),
                          softened.sampleRate, chunk.time};
    };
    AudioChunk out;
    // A rate of 1.005 counts as unchanged and is only trimmed; 1.2 is stretched.
    if (rate > 1.01 || rate < 0.99) {
        AudioChunk stretched = TimeStretch::apply(softened, rate, maxDecay);
        // Identical samples mean the stretch changed nothing, so the edges are trimmed here
        // instead.
        out = stretched.samples == softened.samples ? trimmed() : std::move(stretched);
    } else {
        out = trimmed();
    }
    if (loudness) out = Loudness::normalize(out, Loudness::target, Loudness::ceiling);
    out.time = chunk.time;
    return out;
}

AudioChunk VoicePolish::systemFinish(const AudioChunk& chunk)
{
    return finish(VoiceTail::extend(chunk), 1.0, localMaxDecay, true);
}

AudioChunk VoicePolish::onDeviceFinish(const AudioChunk& chunk, double residual)
{
    return finish(chunk, residual, localMaxDecay, true);
}

AudioChunk VoicePolish::cloudFinish(const AudioChunk& chunk, double residual)
{
    return finish(VoiceTail::extend(chunk), residual, elevenMaxDecay, true);
}

// With both bounds at 1.0 the result is always 1.0, so a rate of 1.2 leaves a residual of 1.2.
// std::clamp needs maxNativeRate to stay at least 1.0.
double MacVoiceTempo::nativeRate(double rate) { return std::clamp(rate, 1.0, maxNativeRate); }

boost::asio::awaitable<AudioChunk> MacVoiceTempo::speak(NeuralVoiceSynthesizer& voice, std::string text,
                                                        std::string language, std::string name, double rate)
{
    const double native = nativeRate(rate);
    AudioChunk raw = co_await voice.synthesize(std::move(text), std::move(language), std::move(name), native);
    co_return VoicePolish::onDeviceFinish(raw, rate / native);
}

} // namespace kelvane
