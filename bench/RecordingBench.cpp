// The session recording: recorder CPU per second of session audio (AAC at 48 kHz), the
// archive's listing of 200 sessions, and a search over 200 sessions of 1000 sentences.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include "BenchSupport.hpp"
#include "core/recording/RecordingLog.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/recording/ServiceFolderRecorder.hpp"
#include "server/RecordingArchive.hpp"
#include "server/TranscriptSearch.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// A folder of its own below the system's temporary folder, removed at exit.
struct BenchFolder {
    fs::path path;
    BenchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kelvane-recording-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
    }
    ~BenchFolder() { kelvane::bench::removeFolder(path); }
    fs::path operator/(const std::string& name) const { return path / name; }
};

double processCPUSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const char* const words[] = {"Gott", "Gnade",   "Brüder",   "Schwestern", "Jesus",  "Straße", "Liebe", "treu",
                             "Herr", "Frieden", "Hoffnung", "Gemeinde",   "Glaube", "heute",  "über",  "Welt"};

Sentence benchSentence(std::int64_t seq, std::mt19937& random)
{
    std::string text;
    for (int w = 0; w < 12; ++w) text += std::string(words[random() % 16]) + " ";
    Sentence s(seq, SourceLanguage::de(), text, static_cast<double>(seq) * 3);
    s.translations["en"] = "God is faithful and his grace lasts for ever, said the preacher today";
    s.translations["fr"] = "Dieu est fidèle et sa grâce dure à toujours, dit le prédicateur";
    return s;
}

// 200 recorded sessions of 1000 sentences each, written once per process.
const fs::path& benchArchive()
{
    static BenchFolder dir;
    static bool made = false;
    if (!made) {
        std::mt19937 random(7);
        for (int i = 0; i < 200; ++i) {
            const fs::path session = dir / ("2026-" + std::to_string(1 + i % 12 + 100).substr(1) + "-" +
                                            std::to_string(100 + 1 + i / 12).substr(1) + "_0930");
            fs::create_directories(session);
            JSON transcript = JSON::array();
            for (int s = 0; s < 1000; ++s) transcript.push_back(JSON(benchSentence(s + 1, random)));
            writeFileAtomically(session / "transcript.json", recordingFileText(transcript));
            RecordingLog log;
            log.startedAt = 1797237000;
            log.sentenceCount = 1000;
            log.languages = {"en", "fr"};
            writeFileAtomically(session / "session.json", recordingFileText(JSON(log)));
            for (const char* code : {"de", "en", "fr"})
                writeFileAtomically(session / (std::string("transcript.") + code + ".vtt"), "WEBVTT\n");
        }
        made = true;
    }
    return dir.path;
}

void BM_RecorderAudioSecond(benchmark::State& state)
{
    BenchFolder dir;
    auto recorder = ServiceFolderRecorder::create(dir.path, WallClock().now());
    AudioChunk chunk;
    chunk.sampleRate = 48000;
    chunk.samples.resize(4800);
    for (std::size_t i = 0; i < chunk.samples.size(); ++i)
        chunk.samples[i] = static_cast<std::int16_t>((i * 37) % 8000 - 4000);
    double t = 0;
    const double cpuBefore = processCPUSeconds();
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            chunk.time = t;
            test::runAwaitable(recorder->append(chunk));
            t += 0.1;
        }
    }
    state.counters["cpu_s_per_audio_s"] = (processCPUSeconds() - cpuBefore) / t;
    test::runAwaitable(recorder->finish());
}
BENCHMARK(BM_RecorderAudioSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveListing200(benchmark::State& state)
{
    const RecordingArchive archive{benchArchive()};
    for (auto _ : state) benchmark::DoNotOptimize(archive.entries(1000));
}
BENCHMARK(BM_ArchiveListing200)->Unit(benchmark::kMillisecond);

// The search route's work: every transcript read back and searched, no hit limit reached.
void BM_SearchArchive200x1000(benchmark::State& state)
{
    const RecordingArchive archive{benchArchive()};
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& entry : archive.entries(1000))
            hits += TranscriptSearch::search("Barmherzigkeit", archive.transcript(entry.id), entry.id,
                                             LangFilter::all(), 100)
                        .size();
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SearchArchive200x1000)->Unit(benchmark::kMillisecond);

void BM_SearchOnly200x1000(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<Sentence> sentences;
    for (int s = 0; s < 1000; ++s) sentences.push_back(benchSentence(s + 1, random));
    for (auto _ : state) {
        std::size_t hits = 0;
        for (int session = 0; session < 200; ++session)
            hits += TranscriptSearch::search("Barmherzigkeit", sentences, "s", LangFilter::all(), 100).size();
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SearchOnly200x1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvane
