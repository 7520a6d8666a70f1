#include "platform/sound/SpectralSoundClassifier.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <stdexcept>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include "platform/sound/SpectralSoundWeights.hpp"

namespace kelvane {

namespace {

constexpr std::size_t spectralBins = SpectralSoundClassifier::fftSize / 2 + 1;
constexpr double spectralBinHz = SoundClassifier::sampleRate / SpectralSoundClassifier::fftSize;
// Pitch from 70 Hz (a low male voice) to 800 Hz (a soprano's high notes).
constexpr std::size_t spectralMinLag = 20;
constexpr std::size_t spectralMaxLag = 229;
// A frame is voiced when its normalised autocorrelation peaks at least this high.
constexpr double spectralVoicedPeak = 0.5;
// Frames quieter than -70 dB below full scale count neither as sound nor as pause.
constexpr double spectralFrameFloor = 1e-7;
// The speech band of the level envelope, 300 Hz to 3.4 kHz.
constexpr std::size_t spectralBandLow = 19;
constexpr std::size_t spectralBandHigh = 218;
// Up to 4 kHz for the spectral shape.
constexpr std::size_t spectralShapeHigh = 256;
// Bass below 150 Hz: a band's or an organ's lowest notes, under any voice's pitch range.
constexpr std::size_t spectralBassLow = 2;
constexpr std::size_t spectralBassHigh = 9;
// The timbre as cepstra of a mel filter bank from 100 Hz to 4 kHz: up to 4 kHz, so a telephone
// recording of speech and a full-band one look alike.
constexpr std::size_t spectralMelBands = 20;
constexpr std::size_t spectralCepstra = SpectralSoundClassifier::cepstra;
constexpr double spectralMelLowHz = 100;
constexpr double spectralMelHighHz = 4000;

struct SpectralFrame {
    double energy = 0;
    double band = 0;
    double flux = 0;
    double centroid = 0;
    double flatness = 0;
    double peaks = 0;
    double periodicity = 0;
    double pitch = 0; // Hz; 0 unvoiced
    // Share of the power up to 4 kHz that lies on the pitch's harmonics: high for one voice,
    // lower for chords, whose other notes fall between.
    double harmonic = 0;
    // Share of the power below 4 kHz that lies below 150 Hz.
    double bass = 0;
    std::array<double, spectralCepstra> cepstrum{};
};

struct SpectralAVFree {
    void operator()(void* p) const { av_free(p); }
};

double spectralSemitones(double a, double b) { return 12.0 * std::log2(a / b); }

} // namespace

// The per-frame spectra and the window summary. Not thread-safe: its owner serialises calls.
class SpectralSoundClassifier::Analysis {
public:
    Analysis()
    {
        float scale = 1.0f;
        av_tx_fn fn = nullptr;
        if (av_tx_init(&forward_, &fn, AV_TX_FLOAT_RDFT, 0, static_cast<int>(fftSize), &scale, 0) < 0 || !forward_)
            throw std::runtime_error("FFT nicht verfügbar");
        forwardFn_ = fn;
        float inverseScale = 1.0f / static_cast<float>(fftSize);
        if (av_tx_init(&inverse_, &fn, AV_TX_FLOAT_RDFT, 1, static_cast<int>(fftSize), &inverseScale, 0) < 0 ||
            !inverse_)
            throw std::runtime_error("FFT nicht verfügbar");
        inverseFn_ = fn;
        // The transform's buffers aligned as its vector code needs them (vectors give less).
        // Both with room for the two values the transforms of this FFmpeg read past the end.
        real_.reset(static_cast<float*>(av_mallocz((fftSize + 2) * sizeof(float))));
        spectrum_.reset(
            static_cast<std::complex<float>*>(av_mallocz((spectralBins + 1) * sizeof(std::complex<float>))));
        if (!real_ || !spectrum_) throw std::bad_alloc();
        hann_.resize(frameLength);
        for (std::size_t i = 0; i < frameLength; ++i)
            hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                               static_cast<double>(frameLength - 1)));
        // The window's own autocorrelation, which tapers every lag of the frame's.
        windowCorrelation_.assign(spectralMaxLag + 2, 0);
        for (std::size_t lag = 0; lag < windowCorrelation_.size(); ++lag) {
            double sum = 0;
            for (std::size_t i = 0; i + lag < frameLength; ++i) sum += double(hann_[i]) * hann_[i + lag];
            windowCorrelation_[lag] = sum;
        }
        for (std::size_t lag = 1; lag < windowCorrelation_.size(); ++lag)
            windowCorrelation_[lag] /= windowCorrelation_[0];
        windowCorrelation_[0] = 1;
        for (std::size_t k = 0; k < windowFrames; ++k) {
            const double angle = -2 * std::numbers::pi * static_cast<double>(k) / windowFrames;
            modulationTable_[k] = {std::cos(angle), std::sin(angle)};
        }
        buildMelBank();
        previous_.assign(spectralBins, 0);
        magnitude_.assign(spectralBins, 0);
        power_.assign(spectralBins, 0);
        frames_.reserve(windowFrames);
        pending_.reserve(frameLength + 4096);
    }
    ~Analysis()
    {
        av_tx_uninit(&forward_);
        av_tx_uninit(&inverse_);
    }
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    void clear()
    {
        pending_.clear();
        frames_.clear();
        std::fill(previous_.begin(), previous_.end(), 0.0);
        havePrevious_ = false;
    }

    // Feeds samples; calls `onWindow` with the features of every window they complete.
    template <class OnWindow> void feed(std::span<const float> samples, OnWindow&& onWindow)
    {
        std::size_t used = 0;
        while (used < samples.size()) {
            // Never hold more than one frame and the next chunk's worth of samples.
            const std::size_t take = std::min(samples.size() - used, std::size_t{4096});
            pending_.insert(pending_.end(), samples.begin() + static_cast<std::ptrdiff_t>(used),
                            samples.begin() + static_cast<std::ptrdiff_t>(used + take));
            used += take;
            std::size_t at = 0;
            while (pending_.size() - at >= frameLength) {
                frames_.push_back(frame(std::span<const float>(pending_).subspan(at, frameLength)));
                at += hop;
                if (frames_.size() == windowFrames) {
                    onWindow(summary());
                    frames_.clear();
                }
            }
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }

private:
    static double mel(double hz) { return 2595 * std::log10(1 + hz / 700); }

    // Triangular bands evenly spaced on the mel scale, and the DCT that turns their log powers
    // into cepstra (the first, the level, left out: the fader must not change the timbre).
    void buildMelBank()
    {
        const double low = mel(spectralMelLowHz), high = mel(spectralMelHighHz);
        std::array<double, spectralMelBands + 2> edges{};
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const double m = low + (high - low) * static_cast<double>(i) / (spectralMelBands + 1);
            edges[i] = 700 * (std::pow(10.0, m / 2595) - 1) / spectralBinHz;
        }
        for (std::size_t b = 0; b < spectralMelBands; ++b) {
            auto& band = melBands_[b];
            band.first = static_cast<std::size_t>(std::ceil(edges[b]));
            const auto last = static_cast<std::size_t>(std::floor(edges[b + 2]));
            for (std::size_t k = band.first; k <= last; ++k) {
                const double bin = static_cast<double>(k);
                const double w = bin <= edges[b + 1] ? (bin - edges[b]) / (edges[b + 1] - edges[b])
                                                     : (edges[b + 2] - bin) / (edges[b + 2] - edges[b + 1]);
                band.weights.push_back(std::max(w, 0.0));
            }
        }
        for (std::size_t c = 0; c < spectralCepstra; ++c)
            for (std::size_t b = 0; b < spectralMelBands; ++b)
                dct_[c][b] = std::cos(std::numbers::pi * static_cast<double>(c + 1) * (static_cast<double>(b) + 0.5) /
                                      spectralMelBands) *
                             std::sqrt(2.0 / spectralMelBands);
    }

    SpectralFrame frame(std::span<const float> x)
    {
        SpectralFrame f;
        double energy = 0;
        for (std::size_t i = 0; i < frameLength; ++i) {
            energy += double(x[i]) * x[i];
            real_.get()[i] = x[i] * hann_[i];
        }
        std::fill(real_.get() + frameLength, real_.get() + fftSize + 2, 0.0f);
        f.energy = energy / frameLength;
        forwardFn_(forward_, spectrum_.get(), real_.get(), sizeof(float));

        double magnitudeSum = 0, powerSum = 0, weighted = 0, band = 0, maxPower = 0;
        for (std::size_t k = 0; k < spectralBins; ++k) {
            const auto c = spectrum_.get()[k];
            const double p = double(c.real()) * c.real() + double(c.imag()) * c.imag();
            power_[k] = p;
            magnitude_[k] = std::sqrt(p);
            if (k > 0) magnitudeSum += magnitude_[k];
            powerSum += p;
            weighted += p * static_cast<double>(k);
            if (k >= spectralBandLow && k <= spectralBandHigh) band += p;
            if (k <= spectralShapeHigh) maxPower = std::max(maxPower, p);
        }
        f.band = band;
        const bool audible = f.energy > spectralFrameFloor;
        if (audible) {
            f.centroid = weighted / std::max(powerSum, 1e-20) * spectralBinHz;
            double flux = 0;
            for (std::size_t k = 1; k < spectralBins; ++k) {
                const double m = magnitude_[k] / std::max(magnitudeSum, 1e-20);
                if (havePrevious_) flux += (m - previous_[k]) * (m - previous_[k]);
                previous_[k] = m;
            }
            f.flux = havePrevious_ ? flux * static_cast<double>(spectralBins) : 0;
            havePrevious_ = true;
            double logSum = 0, sum = 0;
            int peaks = 0;
            for (std::size_t k = 2; k <= spectralShapeHigh; ++k) {
                const double p = power_[k] + 1e-12;
                logSum += std::log(p);
                sum += p;
                if (power_[k] > power_[k - 1] && power_[k] >= power_[k + 1] && power_[k] > maxPower * 1e-3) ++peaks;
            }
            const double count = static_cast<double>(spectralShapeHigh - 1);
            f.flatness = std::log10(std::max(std::exp(logSum / count) / (sum / count), 1e-12));
            f.peaks = peaks;
            double bass = 0;
            for (std::size_t k = spectralBassLow; k <= spectralBassHigh; ++k) bass += power_[k];
            f.bass = sum > 0 ? bass / sum : 0;
            // Each band's log power relative to the loudest band keeps the floor level-free.
            std::array<double, spectralMelBands> logBand{};
            double topBand = -1e300;
            for (std::size_t b = 0; b < spectralMelBands; ++b) {
                const auto& band = melBands_[b];
                double p = 0;
                for (std::size_t j = 0; j < band.weights.size(); ++j) p += band.weights[j] * power_[band.first + j];
                logBand[b] = std::log10(p + 1e-20);
                topBand = std::max(topBand, logBand[b]);
            }
            for (auto& l : logBand) l = std::max(l, topBand - 8.0);
            for (std::size_t c = 0; c < spectralCepstra; ++c) {
                double v = 0;
                for (std::size_t b = 0; b < spectralMelBands; ++b) v += dct_[c][b] * logBand[b];
                f.cepstrum[c] = v;
            }
        }

        // The autocorrelation is the inverse transform of the power spectrum.
        for (std::size_t k = 0; k < spectralBins; ++k) spectrum_.get()[k] = {static_cast<float>(power_[k]), 0.0f};
        inverseFn_(inverse_, real_.get(), spectrum_.get(), sizeof(float));
        const double r0 = real_.get()[0];
        if (audible && r0 > 0) {
            double best = 0;
            std::array<double, spectralMaxLag + 2> nacf{};
            for (std::size_t lag = spectralMinLag - 1; lag <= spectralMaxLag + 1; ++lag) {
                nacf[lag] = real_.get()[lag] / r0 / windowCorrelation_[lag];
                if (lag >= spectralMinLag && lag <= spectralMaxLag) best = std::max(best, nacf[lag]);
            }
            // The shortest lag near the best peak: a period's multiples peak almost as high.
            for (std::size_t lag = spectralMinLag; lag <= spectralMaxLag; ++lag) {
                if (nacf[lag] < 0.9 * best || nacf[lag] < nacf[lag - 1] || nacf[lag] < nacf[lag + 1]) continue;
                const double a = nacf[lag - 1], b = nacf[lag], c = nacf[lag + 1];
                const double denominator = a - 2 * b + c;
                const double shift = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
                f.periodicity = std::min(b, 1.0);
                if (b >= spectralVoicedPeak) f.pitch = sampleRate / (static_cast<double>(lag) + shift);
                break;
            }
        }
        if (f.pitch > 0) {
            double on = 0, total = 0;
            for (std::size_t k = 2; k <= spectralShapeHigh; ++k) total += power_[k];
            const double step = f.pitch / spectralBinHz;
            for (double h = step; h + 1 <= static_cast<double>(spectralShapeHigh); h += step) {
                const auto k = static_cast<std::size_t>(std::lround(h));
                for (std::size_t j = std::max<std::size_t>(k, 3) - 1; j <= k + 1; ++j) on += power_[j];
            }
            f.harmonic = total > 0 ? std::min(on / total, 1.0) : 0;
        }
        return f;
    }

    Features summary() const
    {
        Features out{};
        const auto& fr = frames_;
        const double n = static_cast<double>(fr.size());
        double energy = 0;
        for (const auto& f : fr) energy += f.energy;
        energy /= n;
        const double level = 10 * std::log10(energy + 1e-12);
        out[levelFeature] = level / 10;
        if (level < silentLevel) return out;

        // The speech band's level envelope (100 frames a second): its 2 to 8 Hz share of the
        // modulation and its spread.
        std::array<double, windowFrames> envelope{};
        double mean = 0;
        for (std::size_t t = 0; t < fr.size(); ++t) {
            envelope[t] = 10 * std::log10(fr[t].band + 1e-10);
            mean += envelope[t];
        }
        mean /= n;
        double spread = 0;
        for (auto& e : envelope) {
            e -= mean;
            spread += e * e;
        }
        out[1] = std::sqrt(spread / n) / 10;
        double syllable = 0, all = 0;
        for (std::size_t k = 1; k < windowFrames / 2; ++k) {
            std::complex<double> sum = 0;
            for (std::size_t t = 0; t < windowFrames; ++t)
                sum += envelope[t] * modulationTable_[(k * t) % windowFrames];
            const double m = std::norm(sum);
            all += m;
            if (k >= 3 && k <= 12) syllable += m;
        }
        out[0] = all > 0 ? syllable / all : 0;

        double rms = 0;
        for (const auto& f : fr) rms += std::sqrt(f.energy);
        rms /= n;
        double audible = 0, low = 0, fluxSum = 0, fluxSq = 0, fluxCount = 0, centroid = 0, flatness = 0, peaks = 0;
        double voiced = 0, stable = 0, stableBase = 0, hnr = 0, micro = 0, microCount = 0, transitions = 0;
        double runSq = 0, runSum = 0, run = 0, runPitch = 0, harmonic = 0;
        // Level change within held notes: a struck or plucked note fades, a sung one holds.
        double slopeSum = 0, slopeCount = 0, runStartLevel = 0;
        const auto endRun = [&](std::size_t t) {
            runSq += run * run;
            runSum += run;
            if (run >= 15) {
                slopeSum += (envelope[t - 1] - runStartLevel) / (run * 0.01);
                ++slopeCount;
            }
        };
        std::vector<double> pitches;
        pitches.reserve(fr.size());
        for (std::size_t t = 0; t < fr.size(); ++t) {
            const auto& f = fr[t];
            if (std::sqrt(f.energy) < 0.5 * rms) ++low;
            if (f.energy > spectralFrameFloor) {
                ++audible;
                centroid += f.centroid / 1000;
                flatness += f.flatness;
                peaks += f.peaks;
                if (t > 0) {
                    fluxSum += f.flux;
                    fluxSq += f.flux * f.flux;
                    ++fluxCount;
                }
            }
            const bool isVoiced = f.pitch > 0;
            const bool wasVoiced = t > 0 && fr[t - 1].pitch > 0;
            if (t > 0 && isVoiced != wasVoiced) ++transitions;
            if (isVoiced) {
                ++voiced;
                harmonic += f.harmonic;
                pitches.push_back(f.pitch);
                const double p = std::clamp(f.periodicity, 0.01, 0.999);
                hnr += std::clamp(10 * std::log10(p / (1 - p)), -10.0, 30.0);
                if (wasVoiced) {
                    const double step = std::abs(spectralSemitones(f.pitch, fr[t - 1].pitch));
                    ++stableBase;
                    if (step < 0.5) ++stable;
                    if (step < 1.0) {
                        micro += step;
                        ++microCount;
                    }
                }
                // A run holds while the pitch stays within a semitone of where the run began.
                if (run > 0 && std::abs(spectralSemitones(f.pitch, runPitch)) < 1.0) {
                    ++run;
                } else {
                    if (run > 0) endRun(t);
                    run = 1;
                    runPitch = f.pitch;
                    runStartLevel = envelope[t];
                }
            } else if (run > 0) {
                endRun(t);
                run = 0;
            }
        }
        if (run > 0) endRun(fr.size());

        const double fluxMean = fluxCount > 0 ? fluxSum / fluxCount : 0;
        const double fluxVar = fluxCount > 0 ? std::max(fluxSq / fluxCount - fluxMean * fluxMean, 0.0) : 0;
        out[2] = std::log10(fluxMean + 1e-4);
        out[3] = fluxMean > 0 ? std::sqrt(fluxVar) / fluxMean : 0;
        out[4] = audible > 0 ? voiced / audible : 0;
        out[5] = stableBase > 0 ? stable / stableBase : 0;
        // Frame-weighted: how long the run lasts that a voiced frame belongs to, in seconds.
        out[6] = runSum > 0 ? runSq / runSum * 0.01 : 0;
        out[7] = voiced > 0 ? hnr / voiced / 10 : 0;
        out[8] = low / n;
        out[9] = audible > 0 ? centroid / audible : 0;
        out[10] = audible > 0 ? flatness / audible : 0;
        if (!pitches.empty()) {
            std::nth_element(pitches.begin(), pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2),
                             pitches.end());
            out[11] = std::log2(pitches[pitches.size() / 2] / 100);
        }
        out[12] = microCount > 0 ? micro / microCount : 0;
        out[13] = audible > 0 ? peaks / audible / 10 : 0;
        out[14] = transitions / (n * 0.01) / 10;
        out[16] = voiced > 0 ? harmonic / voiced : 0;
        out[17] = slopeCount > 0 ? slopeSum / slopeCount / 100 : 0;

        // The timbre and how it moves: a voice changes its vowel every syllable, an instrument
        // keeps its colour from note to note.
        std::array<double, spectralCepstra> cepMean{}, cepSq{};
        double delta = 0, deltaCount = 0, bass = 0, bassSq = 0;
        const SpectralFrame* before = nullptr;
        for (const auto& f : fr) {
            if (f.energy <= spectralFrameFloor) {
                before = nullptr;
                continue;
            }
            for (std::size_t c = 0; c < spectralCepstra; ++c) {
                cepMean[c] += f.cepstrum[c];
                cepSq[c] += f.cepstrum[c] * f.cepstrum[c];
            }
            bass += f.bass;
            bassSq += f.bass * f.bass;
            if (before) {
                double d = 0;
                for (std::size_t c = 0; c < spectralCepstra; ++c) d += std::abs(f.cepstrum[c] - before->cepstrum[c]);
                delta += d;
                ++deltaCount;
            }
            before = &f;
        }
        if (audible > 0) {
            for (std::size_t c = 0; c < spectralCepstra; ++c) {
                const double m = cepMean[c] / audible;
                out[firstCepstrumFeature + c] = m;
                out[firstCepstrumFeature + spectralCepstra + c] = std::sqrt(std::max(cepSq[c] / audible - m * m, 0.0));
            }
            const double bassMean = bass / audible;
            out[firstCepstrumFeature + 2 * spectralCepstra] = bassMean;
            out[firstCepstrumFeature + 2 * spectralCepstra + 1] =
                std::sqrt(std::max(bassSq / audible - bassMean * bassMean, 0.0));
        }
        out[firstCepstrumFeature + 2 * spectralCepstra + 2] = deltaCount > 0 ? delta / deltaCount / spectralCepstra : 0;
        return out;
    }

    AVTXContext* forward_ = nullptr;
    AVTXContext* inverse_ = nullptr;
    av_tx_fn forwardFn_ = nullptr;
    av_tx_fn inverseFn_ = nullptr;
    std::unique_ptr<float[], SpectralAVFree> real_;
    std::unique_ptr<std::complex<float>[], SpectralAVFree> spectrum_;
    std::vector<float> hann_;
    std::vector<double> windowCorrelation_;
    std::array<std::complex<double>, windowFrames> modulationTable_{};
    struct MelBand {
        std::size_t first = 0;
        std::vector<double> weights;
    };
    std::array<MelBand, spectralMelBands> melBands_;
    std::array<std::array<double, spectralMelBands>, spectralCepstra> dct_{};
    std::vector<double> previous_, magnitude_, power_;
    bool havePrevious_ = false;
    std::vector<float> pending_;
    std::vector<SpectralFrame> frames_;
};

const std::array<const char*, SpectralSoundClassifier::featureCount> SpectralSoundClassifier::featureNames = {
    "syllableModulation",
    "levelSpread",
    "fluxLog",
    "fluxVariation",
    "voicedShare",
    "stablePitchShare",
    "semitoneRunSeconds",
    "harmonicToNoise",
    "lowEnergyShare",
    "centroidKHz",
    "flatnessLog",
    "pitchOctave",
    "pitchStep",
    "spectralPeaks",
    "voicingChanges",
    "level",
    "harmonicShare",
    "noteLevelSlope",
    "cepstrum1",
    "cepstrum2",
    "cepstrum3",
    "cepstrum4",
    "cepstrum5",
    "cepstrum6",
    "cepstrum7",
    "cepstrum8",
    "cepstrum9",
    "cepstrum10",
    "cepstrum11",
    "cepstrum12",
    "cepstrumSpread1",
    "cepstrumSpread2",
    "cepstrumSpread3",
    "cepstrumSpread4",
    "cepstrumSpread5",
    "cepstrumSpread6",
    "cepstrumSpread7",
    "cepstrumSpread8",
    "cepstrumSpread9",
    "cepstrumSpread10",
    "cepstrumSpread11",
    "cepstrumSpread12",
    "bassShare",
    "bassSpread",
    "timbreChange"};

SpectralSoundClassifier::SpectralSoundClassifier(WindowHandler onWindow) : SoundClassifier(std::move(onWindow)) {}

SpectralSoundClassifier::~SpectralSoundClassifier() = default;

void SpectralSoundClassifier::reset(double base)
{
    std::lock_guard lock(mutex_);
    base_ = base;
    windowIndex_ = 0;
    running_ = false;
    try {
        if (!analysis_) analysis_ = std::make_unique<Analysis>();
        analysis_->clear();
        running_ = true;
        failed_.reset();
    } catch (const std::exception& e) {
        failed_ = std::string("Tonerkenner nicht verfügbar: ") + e.what();
    }
}

void SpectralSoundClassifier::feed(std::span<const float> samples)
{
    std::vector<SoundGateWindow> done;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || samples.empty()) return;
        analysis_->feed(samples, [&](const Features& features) {
            done.push_back(score(base_ + static_cast<double>(windowIndex_) * windowSeconds, features));
            ++windowIndex_;
        });
    }
    for (const auto& window : done) deliver(window);
}

void SpectralSoundClassifier::stop()
{
    std::lock_guard lock(mutex_);
    running_ = false;
}

std::optional<std::string> SpectralSoundClassifier::failed() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

std::vector<SpectralSoundClassifier::Features> SpectralSoundClassifier::features(std::span<const float> samples)
{
    Analysis analysis;
    std::vector<Features> out;
    analysis.feed(samples, [&](const Features& f) { out.push_back(f); });
    return out;
}

std::optional<std::vector<SoundGateWindow>> SpectralSoundClassifier::classify(std::span<const float> samples)
{
    try {
        std::vector<SoundGateWindow> out;
        const auto all = features(samples);
        for (std::size_t i = 0; i < all.size(); ++i)
            out.push_back(score(static_cast<double>(i) * windowSeconds, all[i]));
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SoundGateWindow SpectralSoundClassifier::score(double start, const Features& features)
{
    SoundGateWindow window{start, 0, 0, 0};
    if (features[levelFeature] * 10 < silentLevel) return window;
    static_assert(spectral_weights::features == featureCount);
    std::array<double, featureCount> z{};
    for (std::size_t i = 0; i < featureCount; ++i)
        z[i] = (features[i] - spectral_weights::mean[i]) / spectral_weights::scale[i];
    std::array<double, spectral_weights::hidden> h{};
    for (std::size_t j = 0; j < h.size(); ++j) {
        const auto& unit = spectral_weights::units[j];
        double sum = unit.bias;
        for (std::size_t i = 0; i < featureCount; ++i) sum += unit.weights[i] * z[i];
        h[j] = std::tanh(sum);
    }
    // One probability per fixture class (softmax); each class counts towards the confidences
    // it contains, so speech over music raises both speech and music.
    std::array<double, spectral_weights::classes.size()> logits{};
    double top = -1e300;
    for (std::size_t c = 0; c < logits.size(); ++c) {
        const auto& w = spectral_weights::classes[c];
        double sum = w.bias;
        for (std::size_t j = 0; j < h.size(); ++j) sum += w.weights[j] * h[j];
        logits[c] = sum;
        top = std::max(top, sum);
    }
    double total = 0;
    for (auto& l : logits) {
        l = std::exp(l - top);
        total += l;
    }
    for (std::size_t c = 0; c < logits.size(); ++c) {
        const double p = logits[c] / total;
        const auto& counts = spectral_weights::classes[c].counts;
        window.speech += p * counts[0];
        window.singing += p * counts[1];
        window.music += p * counts[2];
    }
    window.speech = std::clamp(window.speech, 0.0, 1.0);
    window.singing = std::clamp(window.singing, 0.0, 1.0);
    window.music = std::clamp(window.music, 0.0, 1.0);
    return window;
}

} // namespace kelvane
