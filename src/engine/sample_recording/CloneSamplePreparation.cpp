/*
 * Takes an audio file to a verdict and, when that verdict is good, to WAV bytes. Control runs
 * straight through prepareCloneSample: decoding, an optional cut with bounds from cloneCut, a
 * 16-bit copy for the loudness measure, the check, then levelling and encoding. The final audio is
 * made from the float samples, not from that copy. Nothing is kept between calls.
 */
#include "engine/sample_recording/CloneSamplePreparation.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/control/ControllerError.hpp"
#include "core/speakers/Loudness.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "platform/sound/SoundClassifier.hpp"
#include "speakers/SpeakerEmbedder.hpp"

namespace kelvane {

// Gives a half-open range: 0.5 s to 2 s at 32000 Hz is 16000 up to but excluding 64000. The end is
// capped at count while the start is not; a start past the recording fails the first >= last test
// and yields none.
std::optional<std::pair<std::size_t, std::size_t>> cloneCut(std::size_t count, double rate, std::optional<double> start,
                                                            std::optional<double> end)
{
    std::size_t first = 0;
    if (start) first = static_cast<std::size_t>(std::max(0.0, std::floor(*start * rate)));
    std::size_t last = count;
    if (end) last = std::min(count, static_cast<std::size_t>(std::max(0.0, std::floor(*end * rate))));
    if (first >= last) return std::nullopt;
    return std::make_pair(first, last);
}

PreparedCloneSample prepareCloneSample(const std::filesystem::path& file, std::optional<double> start,
                                       std::optional<double> end)
{
    std::vector<float> samples;
    try {
        samples = SpeakerEmbedder::decodeAudioFile(file, cloneDecodeSeconds, cloneSampleRate);
    } catch (const SpeakerError& e) {
        throw ControllerError::badRequest(e.what());
    }
    // With neither bound given this block is skipped, so a recording without samples is not
    // refused here but reaches the check with a length of 0 s.
    if (start || end) {
        auto cut = cloneCut(samples.size(), cloneSampleRate, start, end);
        if (!cut) throw ControllerError::badRequest("Ausschnitt leer: Ende muss nach dem Anfang liegen.");
        samples = std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(cut->first),
                                     samples.begin() + static_cast<std::ptrdiff_t>(cut->second));
    }

    // The sound classifier is not asked here yet: without windows the whole recording counts
    // as speech and there is no speech share.
    const std::optional<std::vector<SoundGateWindow>> windows;

    std::vector<std::int16_t> pcm(samples.size());
    float peak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Clamped before scaling, since 1.5 would become 49150 and not fit 16 bits.
        const float v = std::clamp(samples[i], -1.0f, 1.0f);
        pcm[i] = static_cast<std::int16_t>(v * 32767);
        // The peak comes from the unclamped sample, so a decoded 1.2 shows as about +1.6 dB
        // instead of 0.
        peak = std::max(peak, std::abs(samples[i]));
    }
    const auto lufs = Loudness::integrated(pcm, cloneSampleRate);
    // Silence has no logarithm, so a fixed floor stands in; a peak of 0.5 gives about -6 dB.
    const double peakDB = peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -120;

    auto [check, ranges] = CloneSampleCheck::evaluate(static_cast<double>(samples.size()) / cloneSampleRate, windows,
                                                      SoundClassifier::windowSeconds, lufs, peakDB);
    PreparedCloneSample prepared{std::move(check), std::nullopt};
    if (prepared.check.ok()) {
        // Loudness and peak were measured over the whole cut, not only over the ranges that are
        // kept.
        const double gain = CloneSampleCut::gain(lufs, peakDB);
        AudioChunk chunk;
        chunk.sampleRate = cloneSampleRate;
        chunk.samples = CloneSampleCut::samples(samples, cloneSampleRate, ranges, CloneSampleCheck::maxSeconds, gain);
        prepared.wav = WAVEncoder::data(chunk);
    }
    return prepared;
}

} // namespace kelvane
