#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/records/AudioChunk.hpp"
#include "platform/speech/PocketSphinxDecoder.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/speech/StreamTranscriber.hpp"

namespace kelvane {
namespace {

std::vector<std::int16_t> clipSamples()
{
    std::ifstream in("/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav",
                     std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= 44) return {};
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// Real-time factor of the live path (decoder, partials after every chunk, finals) on one
// thread: the counter "rtf" is CPU seconds per second of audio.
void BM_RecognizerRealTimeFactor(benchmark::State& state)
{
    auto model = SpeechModels::standard().find("en_US");
    auto samples = clipSamples();
    if (!model || samples.empty()) {
        state.SkipWithError("pocketsphinx-en-us or pocketsphinx-testdata missing");
        return;
    }
    auto decoder = PocketSphinxDecoder::acquire(*model, state.range(0) != 0);
    double audioSeconds = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        StreamTranscriber transcriber(*decoder, [&](RecognitionEvent) { ++events; });
        for (std::size_t offset = 0; offset < samples.size(); offset += 1600) {
            auto n = std::min<std::size_t>(1600, samples.size() - offset);
            AudioChunk chunk{{samples.begin() + long(offset), samples.begin() + long(offset + n)},
                             16000,
                             audioSeconds + double(offset) / 16000};
            transcriber.feed(chunk);
        }
        transcriber.finish();
        audioSeconds += double(samples.size()) / 16000;
    }
    benchmark::DoNotOptimize(events);
    state.counters["audio_s"] = audioSeconds;
    state.counters["rtf"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizerRealTimeFactor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
} // namespace kelvane
