// Whisper on a generated base-shaped model (random weights: the compute is that of a real base
// model, the words are noise, so word accuracy cannot be measured here).
//   decode: seconds of decoding per second of audio for a 10 s segment, on 1 and 2 threads
//   segment end to final: from the end of the speech to the final event, on 1 and 2 threads
//   memory: resident memory of one loaded model and of one recognition's decoding state

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/pipeline/AudioChunk.hpp"
#include "fakes/WhisperModelWriter.hpp"
#include "platform/speech/StreamTranscriber.hpp"
#include "platform/speech/WhisperDecoder.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

const fs::path& benchModel()
{
    static const fs::path path = [] {
        auto folder = fs::temp_directory_path() / "kelvane-whisper-bench";
        fs::create_directories(folder);
        auto file = folder / "ggml-base.bin";
        try {
            WhisperModels::check(file);
        } catch (const std::exception&) {
            test::writeWhisperModel(file, test::WhisperModelShape::base());
        }
        return file;
    }();
    return path;
}

// About ten seconds of German speech from espeak-ng, 16 kHz.
const std::vector<std::int16_t>& speech()
{
    static const std::vector<std::int16_t> samples = [] {
        std::string text = "Der Herr ist mein Hirte, mir wird nichts mangeln. Er weidet mich auf einer grünen Aue "
                           "und führet mich zum frischen Wasser. Er erquicket meine Seele.";
        std::string command = "espeak-ng -v de --stdout '" + text +
                              "' 2>/dev/null | ffmpeg -loglevel error -i - -ar 16000 -ac 1 -f s16le - 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[16384];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
            ::pclose(pipe);
        }
        std::vector<std::int16_t> s(std::min<std::size_t>(out.size() / 2, 10 * 16000));
        std::memcpy(s.data(), out.data(), s.size() * 2);
        return s;
    }();
    return samples;
}

std::vector<float> asFloat(const std::vector<std::int16_t>& samples)
{
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = float(samples[i]) / 32768.0f;
    return out;
}

// Three runs each on one and on two decoding threads, timed on the wall clock.
void onOneAndTwoThreads(benchmark::internal::Benchmark* b)
{
    b->ArgName("threads")->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_WhisperDecodePerAudioSecond(benchmark::State& state)
{
    auto pcm = asFloat(speech());
    if (pcm.size() < 16000) {
        state.SkipWithError("espeak-ng or ffmpeg missing");
        return;
    }
    auto engine = WhisperModel::shared(benchModel())->makeEngine();
    WhisperEngine::Request request{pcm.data(), pcm.size(), "de", "", int(state.range(0))};
    double seconds = 0, audio = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine->transcribe(request));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        audio += double(pcm.size()) / 16000;
    }
    state.counters["audio_s"] = double(pcm.size()) / 16000;
    state.counters["decode_s_per_audio_s"] = seconds / audio;
}
BENCHMARK(BM_WhisperDecodePerAudioSecond)->Apply(onOneAndTwoThreads);

// The speech is fed as it comes (partials included); timed is what follows its last chunk:
// the pause the detector waits for (audio time, 0.5 s) and the final decode (compute).
void BM_WhisperSegmentEndToFinal(benchmark::State& state)
{
    const auto& samples = speech();
    if (samples.size() < 16000) {
        state.SkipWithError("espeak-ng or ffmpeg missing");
        return;
    }
    auto model = WhisperModel::shared(benchModel());
    double compute = 0;
    int finals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WhisperDecoder decoder(model->makeEngine(), {"de", {}, int(state.range(0))});
        bool final = false;
        StreamTranscriber transcriber(decoder, [&](RecognitionEvent e) {
            if (std::holds_alternative<RecognitionEvent::Final>(e.value)) final = true;
        });
        double t = 0;
        for (std::size_t offset = 0; offset < samples.size(); offset += 1600, t += 0.1) {
            auto n = std::min<std::size_t>(1600, samples.size() - offset);
            transcriber.feed(
                AudioChunk{{samples.begin() + long(offset), samples.begin() + long(offset + n)}, 16000, t});
        }
        state.ResumeTiming();
        auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 20 && !final; ++i, t += 0.1)
            transcriber.feed(AudioChunk{std::vector<std::int16_t>(1600), 16000, t});
        compute += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        finals += final ? 1 : 0;
    }
    state.counters["segment_s"] = double(samples.size()) / 16000;
    state.counters["final_compute_s"] = compute / double(state.iterations());
    state.counters["end_to_final_s"] = compute / double(state.iterations()) + WhisperDecoder::pauseLength;
    state.counters["finals"] = finals;
}
BENCHMARK(BM_WhisperSegmentEndToFinal)->Apply(onOneAndTwoThreads);

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_WhisperModelMemory(benchmark::State& state)
{
    const auto& path = benchModel();
    for (auto _ : state) {
        double before = residentMiB();
        auto model = std::make_shared<WhisperModel>(path);
        double loaded = residentMiB();
        auto engine = model->makeEngine();
        auto pcm = asFloat(speech());
        engine->transcribe({pcm.data(), pcm.size(), "de", "", 2});
        double decoding = residentMiB();
        state.counters["model_MiB"] = loaded - before;
        state.counters["state_MiB"] = decoding - loaded;
        state.counters["file_MiB"] = double(fs::file_size(path)) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_WhisperModelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvane
