/*
 * Turns 16 kHz mono audio into an 80-value voice vector and groups the windows of a recording by
 * comparing such vectors. load() builds the FFT context and the mel filter table, and both audio
 * methods call it first, so neither depends on an earlier load. diarize() uses embedding() twice:
 * per window to pick a speaker, then once per finished turn. The FFT context and the filters are
 * shared by all calls; buffers and sums belong to one call.
 */
#include "speakers/LogMelSpeakerModel.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include "speakers/SpeakerMath.hpp"

namespace kelvane {

namespace {

double hzToMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double melToHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

} // namespace

LogMelSpeakerModel::LogMelSpeakerModel() = default;

LogMelSpeakerModel::~LogMelSpeakerModel() { av_tx_uninit(&tx_); }

void LogMelSpeakerModel::load()
{
    if (tx_) return;
    float scale = 1.0f;
    av_tx_fn fn = nullptr;
    if (av_tx_init(&tx_, &fn, AV_TX_FLOAT_RDFT, 0, static_cast<int>(fftSize), &scale, 0) < 0 || !tx_)
        throw std::runtime_error("FFT nicht verfügbar");
    transform_ = fn;
    // Triangular mel filters from 60 Hz to 7600 Hz over the 257 bins of a 512-point FFT.
    const double low = hzToMel(60), high = hzToMel(7600);
    const std::size_t bins = fftSize / 2 + 1;
    // 40 bands need 42 edges, because band b rises from edge b to b + 1 and falls to b + 2. The
    // edges are evenly spaced in mel and kept as fractional FFT bins: 60 Hz is 60 * 512 / 16000 =
    // 1.92, 7600 Hz is 243.2.
    std::vector<double> edges(bands + 2);
    for (int i = 0; i < bands + 2; ++i) edges[i] = melToHz(low + (high - low) * i / (bands + 1)) * fftSize / 16000.0;
    filters_.assign(bands, {});
    filterStart_.assign(bands, 0);
    for (int b = 0; b < bands; ++b) {
        // Only the bins around the triangle are stored, and filterStart_ tells where they begin.
        // Band 0 has its edges near 1.92, 3.38 and 4.93, so bins 1 to 5 are kept, the outer two
        // with weight 0.
        const auto first = static_cast<std::size_t>(std::floor(edges[b]));
        const auto last = std::min(bins - 1, static_cast<std::size_t>(std::ceil(edges[b + 2])));
        filterStart_[b] = first;
        for (std::size_t k = first; k <= last; ++k) {
            const double x = static_cast<double>(k);
            double w = 0;
            if (x >= edges[b] && x <= edges[b + 1])
                w = (x - edges[b]) / std::max(edges[b + 1] - edges[b], 1e-9);
            else if (x > edges[b + 1] && x <= edges[b + 2])
                w = (edges[b + 2] - x) / std::max(edges[b + 2] - edges[b + 1], 1e-9);
            filters_[b].push_back(static_cast<float>(w));
        }
    }
}

std::vector<float> LogMelSpeakerModel::embedding(std::span<const float> s)
{
    load();
    std::vector<double> sum(bands, 0), sumSq(bands, 0);
    std::size_t voiced = 0;
    // The transform's buffers aligned as its vector code needs them (vectors give less).
    struct AVFree {
        void operator()(void* p) const { av_free(p); }
    };
    const std::unique_ptr<float[], AVFree> frameBuffer(static_cast<float*>(av_malloc(fftSize * sizeof(float))));
    const std::unique_ptr<std::complex<float>[], AVFree> spectrumBuffer(
        static_cast<std::complex<float>*>(av_malloc((fftSize / 2 + 1) * sizeof(std::complex<float>))));
    if (!frameBuffer || !spectrumBuffer) throw std::bad_alloc();
    const std::span<float> frame(frameBuffer.get(), fftSize);
    const std::span<std::complex<float>> spectrum(spectrumBuffer.get(), fftSize / 2 + 1);
    std::vector<float> window(frameLength);
    for (std::size_t i = 0; i < frameLength; ++i)
        window[i] = static_cast<float>(0.54 - 0.46 * std::cos(2 * M_PI * static_cast<double>(i) / (frameLength - 1)));
    std::vector<double> logMel(bands);
    for (std::size_t at = 0; at + frameLength <= s.size(); at += hop) {
        const float rms = SpeakerMath::rms(s.subspan(at, frameLength));
        if (rms < voicedRMS) continue;
        // The 400 windowed samples fill only part of the 512-point input; the other 112 must be
        // zero.
        std::fill(frame.begin(), frame.end(), 0.0f);
        for (std::size_t i = 0; i < frameLength; ++i) frame[i] = s[at + i] * window[i];
        transform_(tx_, spectrum.data(), frame.data(), sizeof(std::complex<float>));
        double level = 0;
        for (int b = 0; b < bands; ++b) {
            // The floor keeps the logarithm finite for a band without energy.
            double energy = 1e-10;
            const auto& f = filters_[b];
            for (std::size_t k = 0; k < f.size(); ++k) energy += f[k] * std::norm(spectrum[filterStart_[b] + k]);
            logMel[b] = std::log(energy);
            level += logMel[b];
        }
        // The loudness of the frame is no property of the voice.
        level /= bands;
        for (int b = 0; b < bands; ++b) {
            // Twice the amplitude is four times the energy, which adds about log 4 = 1.39 to each
            // band well above the floor and to the level alike, so v hardly changes.
            const double v = logMel[b] - level;
            sum[b] += v;
            sumSq[b] += v * v;
        }
        ++voiced;
    }
    std::vector<float> out(dimension, 0.0f);
    // Without a voiced frame the result is the zero vector; the averages below would divide by
    // zero.
    if (voiced == 0) return out;
    for (int b = 0; b < bands; ++b) {
        const double mean = sum[b] / static_cast<double>(voiced);
        // Mean of the squares minus square of the mean: values 1 and 3 give 5 - 4 = 1. Rounding
        // can push a result near zero below it, and the square root would then be NaN.
        const double var = std::max(sumSq[b] / static_cast<double>(voiced) - mean * mean, 0.0);
        out[b] = static_cast<float>(mean);
        out[bands + b] = static_cast<float>(std::sqrt(var));
    }
    return out;
}

std::vector<SpeakerModelEngine::Segment> LogMelSpeakerModel::diarize(std::span<const float> s)
{
    load();
    const auto window = static_cast<std::size_t>(diarizeWindow * 16000);
    const auto step = static_cast<std::size_t>(diarizeHop * 16000);
    std::vector<Segment> segments;
    std::vector<std::vector<float>> centroids;
    std::vector<std::size_t> counts;
    for (std::size_t at = 0; at + window <= s.size(); at += step) {
        auto part = s.subspan(at, window);
        if (SpeakerMath::rms(part) < 0.005f) continue;
        auto e = SpeakerMath::normalized(embedding(part));
        // An index past the last centroid means no match yet. The score starts at the threshold,
        // so a centroid must reach 0.85 to be taken.
        std::size_t best = centroids.size();
        float bestScore = sameSpeaker;
        for (std::size_t c = 0; c < centroids.size(); ++c) {
            const float score = SpeakerMath::cosine(e, centroids[c]);
            if (score >= bestScore) bestScore = score, best = c;
        }
        if (best == centroids.size()) {
            centroids.push_back(e);
            counts.push_back(1);
        } else {
            auto& c = centroids[best];
            // Running average weighted by the windows so far: 0.2 from three windows and a new 0.6
            // give (0.6 + 0.6) / 4 = 0.3.
            for (std::size_t i = 0; i < c.size(); ++i)
                c[i] = (c[i] * static_cast<float>(counts[best]) + e[i]) / static_cast<float>(counts[best] + 1);
            ++counts[best];
        }
        const double start = static_cast<double>(at) / 16000, end = static_cast<double>(at + window) / 16000;
        const std::string label = "S" + std::to_string(best + 1);
        // Windows overlap by half, so the same label at 0 and 0.75 s becomes one turn from 0 to
        // 2.25 s. One quiet window between is bridged, as the next starts at 1.5 s where the last
        // ended; two break the turn.
        if (!segments.empty() && segments.back().speaker == label && segments.back().end >= start) {
            segments.back().end = end;
        } else {
            segments.push_back({start, end, label, e});
        }
    }
    // Until here a turn carries only its first window's vector; it gets one over its whole
    // stretch, not normalised.
    for (auto& seg : segments) {
        const auto first = static_cast<std::size_t>(seg.start * 16000);
        const auto last = std::min(s.size(), static_cast<std::size_t>(seg.end * 16000));
        seg.embedding = embedding(s.subspan(first, last - first));
    }
    return segments;
}

} // namespace kelvane
