// The sound classifier's cost per 1.5 s window on one core (target below 5 ms) and per second
// of audio, fed as the session feeds it: 20 ms chunks of 16 kHz audio. And what it hears on the
// held-out real recordings of tests/sound/real-corpus.py: the share of windows heard right.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/sound/SpectralSoundClassifier.hpp"

namespace {

// A voiced, level-modulated tone in noise: every stage of the analysis has work to do.
std::vector<float> soundBenchSignal(std::size_t count)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.02f);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000;
        const double f0 = 140 + 20 * std::sin(2 * std::numbers::pi * 0.7 * t);
        double v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(2 * std::numbers::pi * f0 * h * t) / h;
        out[i] = static_cast<float>(0.2 * v * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t))) + noise(random);
    }
    return out;
}

void BM_SpectralClassifierWindow(benchmark::State& state)
{
    const auto signal = soundBenchSignal(24000 * 8);
    int windows = 0;
    kelvane::SpectralSoundClassifier classifier([&](const kelvane::SoundGateWindow&) { ++windows; });
    classifier.reset(0);
    for (auto _ : state) {
        // One window's worth in 20 ms chunks.
        const std::size_t offset = static_cast<std::size_t>(windows % 7) * 24000;
        for (std::size_t at = 0; at < 24000; at += 320)
            classifier.feed(std::span<const float>(signal).subspan(offset + at, 320));
    }
    state.counters["windows"] = windows;
}
BENCHMARK(BM_SpectralClassifierWindow)->Unit(benchmark::kMillisecond);

void BM_SpectralClassifierChunk(benchmark::State& state)
{
    const auto signal = soundBenchSignal(24000 * 8);
    kelvane::SpectralSoundClassifier classifier([](const kelvane::SoundGateWindow&) {});
    classifier.reset(0);
    std::size_t at = 0;
    for (auto _ : state) {
        classifier.feed(std::span<const float>(signal).subspan(at, 320));
        at = (at + 320) % (signal.size() - 320);
    }
}
BENCHMARK(BM_SpectralClassifierChunk)->Unit(benchmark::kMicrosecond);

double soundBenchCPUSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per second of audio: the gate listens for the whole service.
void BM_SpectralClassifierAudioSecond(benchmark::State& state)
{
    const auto signal = soundBenchSignal(16000 * 12);
    kelvane::SpectralSoundClassifier classifier([](const kelvane::SoundGateWindow&) {});
    classifier.reset(0);
    double audio = 0;
    const double before = soundBenchCPUSeconds();
    for (auto _ : state) {
        for (std::size_t at = 0; at + 320 <= signal.size(); at += 320)
            classifier.feed(std::span<const float>(signal).subspan(at, 320));
        audio += static_cast<double>(signal.size()) / 16000;
    }
    state.counters["cpu_s_per_audio_s"] = (soundBenchCPUSeconds() - before) / audio;
}
BENCHMARK(BM_SpectralClassifierAudioSecond)->Unit(benchmark::kMillisecond);

std::vector<float> soundBenchReadWAV(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, b.data() + pos + 4, 4);
        if (b.compare(pos, 4, "data") == 0) {
            std::vector<float> out(std::min<std::size_t>(size, b.size() - pos - 8) / 2);
            for (std::size_t i = 0; i < out.size(); ++i) {
                std::int16_t v = 0;
                std::memcpy(&v, b.data() + pos + 8 + 2 * i, 2);
                out[i] = static_cast<float>(v) / 32768.0f;
            }
            return out;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// The held-out corpus: KELVANE_SOUND_CORPUS, else made once into the build folder.
std::filesystem::path soundBenchCorpus()
{
    if (const char* dir = std::getenv("KELVANE_SOUND_CORPUS"); dir && *dir) return dir;
    const std::filesystem::path dir = std::filesystem::path(KELVANE_BENCH_BUILD) / "sound-corpus";
    if (!std::filesystem::exists(dir / "manifest.tsv")) {
        const std::string command =
            "/usr/bin/python3 '" KELVANE_BENCH_SOURCE "/tests/sound/real-corpus.py' '" + dir.string() + "'";
        std::cerr << command << "\n";
        if (std::system(command.c_str()) != 0) return {};
    }
    return dir;
}

// Per class of held-out window (speech, music, singing, room noise, clapping and applause),
// the share heard as each: `speech_as_speech` is speech without music, `music_as_music`
// music that is neither speech nor singing, `*_as_speech` any speech.
void BM_SoundRealCorpus(benchmark::State& state)
{
    const auto corpus = soundBenchCorpus();
    std::ifstream manifest(corpus / "manifest.tsv");
    if (corpus.empty() || !manifest) {
        state.SkipWithError("no corpus: tests/sound/real-corpus.py failed (scripts/install-deps)");
        return;
    }
    std::map<std::string, std::pair<int, std::map<std::string, int>>> counts;
    double audio = 0, cpu = 0;
    for (auto _ : state) {
        counts.clear();
        std::ifstream list(corpus / "manifest.tsv");
        std::string line;
        while (std::getline(list, line)) {
            std::istringstream fields(line);
            std::string name, cls, split;
            std::getline(fields, name, '\t');
            std::getline(fields, cls, '\t');
            std::getline(fields, split, '\t');
            if (split != "test") continue;
            if (cls == "quiet")
                cls = name.find("clap") != std::string::npos || name.find("applause") != std::string::npos ||
                              name.find("cheer") != std::string::npos
                          ? "clapping"
                          : "noise";
            const auto samples = soundBenchReadWAV(corpus / (name + ".wav"));
            const double before = soundBenchCPUSeconds();
            const auto windows = kelvane::SpectralSoundClassifier::classify(samples);
            cpu += soundBenchCPUSeconds() - before;
            audio += static_cast<double>(samples.size()) / 16000;
            auto& [total, heard] = counts[cls];
            for (const auto& w : windows.value_or(std::vector<kelvane::SoundGateWindow>{})) {
                ++total;
                if (w.isSpeech()) ++heard["speech"];
                if (w.isSpeech() && w.music < 0.5) ++heard["speechonly"];
                if (w.isSinging()) ++heard["singing"];
                if (w.music >= 0.5 && !w.isSpeech() && !w.isSinging()) ++heard["music"];
                if (!w.isActive()) ++heard["quiet"];
            }
        }
    }
    const auto share = [&](const std::string& cls, const std::string& as) {
        const auto& [total, heard] = counts[cls];
        return total > 0 ? static_cast<double>(heard.count(as) ? heard.at(as) : 0) / total : 0.0;
    };
    state.counters["speech_as_speech"] = share("speech", "speechonly");
    state.counters["speech_as_any_speech"] = share("speech", "speech");
    state.counters["music_as_music"] = share("music", "music");
    state.counters["music_as_speech"] = share("music", "speech");
    state.counters["singing_held_back"] = 1 - share("singing", "speech");
    state.counters["noise_as_speech"] = share("noise", "speech");
    state.counters["noise_as_quiet"] = share("noise", "quiet");
    state.counters["clapping_as_speech"] = share("clapping", "speech");
    state.counters["clapping_as_quiet"] = share("clapping", "quiet");
    state.counters["cpu_s_per_audio_s"] = audio > 0 ? cpu / audio : 0;
    for (const auto& [cls, entry] : counts) state.counters[cls + "_windows"] = entry.first;
}
BENCHMARK(BM_SoundRealCorpus)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
