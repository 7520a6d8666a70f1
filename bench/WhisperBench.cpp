// Whisper on a generated base-shaped model (random weights: the compute is that of a real base
// model, the words are noise, so word accuracy cannot be measured here).
//   decode: seconds of decoding per second of audio for a 10 s segment, on 1 and 2 threads
//   decode by tokens: the same decode bounded to 8 and 40 tokens and at the engine's own bound
//     (random weights never end a text, so they always reach it), giving the cost of the
//     encoder (with a decode's other fixed steps) and of each decoded token apart
//   speech end to final: from the end of the speech to the final event, on 1, 2 and 4 threads
//   memory: resident memory of one loaded model and of one recognition's decoding state

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/records/AudioChunk.hpp"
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

// Ten seconds of German speech from espeak-ng, 16 kHz, cut in the last sentence so that the
// speech runs to the last sample.
const std::vector<std::int16_t>& speech()
{
    static const std::vector<std::int16_t> samples = [] {
        std::string text = "Der Herr ist mein Hirte, mir wird nichts mangeln. Er weidet mich auf einer grünen Aue "
                           "und führet mich zum frischen Wasser. Er erquicket meine Seele. Er führet mich auf "
                           "rechter Straße um seines Namens willen.";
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

// The same 10 s decode bounded to 8 and to 40 tokens and at the engine's own bound: the cost
// per token is the slope between the first and the last, the encoder's (with a decode's other
// fixed steps: the mel spectrogram, the prompt, the language step) what is left at no token.
// Real speech gives about 3-4 tokens a second, so 40 tokens is the final of a real 10 s segment.
void BM_WhisperDecodeByTokens(benchmark::State& state)
{
    auto pcm = asFloat(speech());
    if (pcm.size() < 16000) {
        state.SkipWithError("espeak-ng or ffmpeg missing");
        return;
    }
    auto engine = WhisperModel::shared(benchModel())->makeEngine();
    const int bounds[] = {8, 40, 0};
    double seconds[3] = {};
    int tokens[3] = {};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            WhisperEngine::Request request{pcm.data(), pcm.size(), "de", "", int(state.range(0)), bounds[i]};
            auto started = std::chrono::steady_clock::now();
            auto result = engine->transcribe(request);
            seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            tokens[i] = result.tokens;
        }
    }
    for (double& s : seconds) s /= double(state.iterations());
    double perToken = (seconds[2] - seconds[0]) / double(std::max(1, tokens[2] - tokens[0]));
    state.counters["audio_s"] = double(pcm.size()) / 16000;
    state.counters["tokens_at_bound"] = tokens[2];
    state.counters["decode_at_bound_s"] = seconds[2];
    state.counters["tokens_40"] = tokens[1];
    state.counters["decode_40_tokens_s"] = seconds[1];
    state.counters["per_token_ms"] = perToken * 1000;
    state.counters["encoder_s"] = seconds[0] - perToken * tokens[0];
    // What these decodes make of the time from the end of the speech to the final, for a
    // decoder that keeps up: the pause and the decode after it, as it was; the final's decode
    // begun after the first quiet, as it is.
    auto endToFinal = [](double decode) {
        return std::max(WhisperDecoder::pauseLength, WhisperDecoder::earlyFinalAfter + decode);
    };
    state.counters["end_to_final_at_bound_was_s"] = WhisperDecoder::pauseLength + seconds[2];
    state.counters["end_to_final_at_bound_s"] = endToFinal(seconds[2]);
    state.counters["end_to_final_40_tokens_s"] = endToFinal(seconds[1]);
}
BENCHMARK(BM_WhisperDecodeByTokens)->Apply(onOneAndTwoThreads)->Arg(4);

// The speech and then silence are fed as a live input brings them: each 100 ms chunk is handed
// over at its end on the wall clock. The decodes run on the decoder's own thread meanwhile, so a
// partial still decoding when the speech ends shows only where it holds up the final (it is
// stopped for the final's decode). Measured is the time from the end of the speech (the end of
// its last chunk) to the final event.
void BM_WhisperSegmentEndToFinal(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto& samples = speech();
    if (samples.size() < 16000) {
        state.SkipWithError("espeak-ng or ffmpeg missing");
        return;
    }
    auto model = WhisperModel::shared(benchModel());
    const double speechEnd = double(samples.size()) / 16000;
    double sum = 0;
    int finals = 0;
    double candidates = 0, reused = 0, discarded = 0, partials = 0, skipped = 0, stopped = 0, compute = 0;
    for (auto _ : state) {
        WhisperDecoder decoder(model->makeEngine(), {"de", {}, int(state.range(0))});
        std::optional<Clock::time_point> finalAt;
        StreamTranscriber transcriber(decoder, [&](RecognitionEvent e) {
            if (!std::holds_alternative<RecognitionEvent::Final>(e.value)) return;
            ++finals;
            if (!finalAt) finalAt = Clock::now();
        });
        const auto begin = Clock::now();
        double t = 0;
        for (std::size_t offset = 0; offset < samples.size() + 2 * 16000; offset += 1600, t += 0.1) {
            std::vector<std::int16_t> chunk(1600);
            if (offset < samples.size()) {
                auto n = std::min<std::size_t>(1600, samples.size() - offset);
                std::copy_n(samples.begin() + long(offset), n, chunk.begin());
            }
            std::this_thread::sleep_until(
                begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t + 0.1)));
            // Only the final of the whole speech counts; one cut before its end is not it.
            if (offset < samples.size()) finalAt.reset();
            transcriber.feed(AudioChunk{std::move(chunk), 16000, t});
            if (offset >= samples.size() && finalAt) break;
        }
        double endToFinal = finalAt ? std::chrono::duration<double>(*finalAt - begin).count() - speechEnd : -1;
        state.SetIterationTime(std::max(0.0, endToFinal));
        sum += endToFinal;
        const auto& counts = decoder.counts();
        candidates += double(counts.candidateDecodes);
        reused += double(counts.reusedCandidates);
        discarded += double(counts.discardedCandidates);
        partials += double(counts.partialDecodes);
        skipped += double(counts.skippedPartials);
        stopped += double(counts.stoppedPartials);
        compute += counts.decodeSeconds;
    }
    double n = double(state.iterations());
    state.counters["segment_s"] = speechEnd;
    state.counters["end_to_final_s"] = sum / n;
    state.counters["decode_per_audio_s"] = compute / n / (speechEnd + 2);
    // Finals per run: more than one when the segment was cut before the speech ended.
    state.counters["finals"] = finals / n;
    // Per run: partial decodes made, skipped and given up for the final's; early finals decoded,
    // made the final, and discarded by resumed speech.
    state.counters["partials"] = partials / n;
    state.counters["skipped"] = skipped / n;
    state.counters["stopped"] = stopped / n;
    state.counters["candidates"] = candidates / n;
    state.counters["reused"] = reused / n;
    state.counters["discarded"] = discarded / n;
}
BENCHMARK(BM_WhisperSegmentEndToFinal)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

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
