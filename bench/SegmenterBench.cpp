// Sentence segmenter throughput on the finals of a 60-minute sermon (~8000 words in finals
// of 5 to 15 words), with the time checks a session makes between them.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/text/SentenceSegmenter.hpp"
#include "core/text/Words.hpp"

namespace {

// One recognizer result with its place on the audio timeline, start and end in seconds.
struct Final {
    std::string text;
    double start;
    double end;
};

// Deterministic, so every run measures the same text.
class Lcg {
public:
    std::uint32_t next(std::uint32_t bound)
    {
        // The unsigned state wraps modulo 2^64 by definition, so the sequence is the same on every
        // platform. The shift keeps the upper 31 bits, because the low bits of such a generator
        // repeat after short periods. The bound must not be zero, since it is the divisor.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_ = 20240303;
};

std::vector<Final> sermonFinals(std::size_t words)
{
    static const char* vocabulary[] = {
        "Gott",     "Gnade",     "Herz",           "Liebe",     "Gemeinde",     "Frieden", "Hoffnung",   "Glaube",
        "wir",      "ihr",       "dass",           "weil",      "und",          "aber",    "denn",       "also",
        "heute",    "immer",     "wieder",         "über",      "für",          "Brüder",  "Schwestern", "Jesus",
        "Christus", "Vergebung", "Barmherzigkeit", "größer",    "Ärger",        "Freude",  "Kirche",     "Gebet",
        "sagt",     "können",    "müssen",         "würden",    "Herrlichkeit", "ewig",    "Leben",      "Wort",
        "hören",    "sehen",     "glauben",        "vertrauen", "die",          "der",     "das",        "ein"};
    static const char* phrases[] = {"z.B. im",   "am 3. Advent", "in 1. Kor. 13", "ca. 3.5 Meter",
                                    "d.h. auch", "Röm. 8 sagt",  "„so ist es“"};
    Lcg rng;
    std::vector<std::string> all;
    std::size_t counted = 0;
    while (counted < words) {
        // 6 to 23 entries a sentence, as next(18) yields 0 to 17.
        std::size_t length = 6 + rng.next(18);
        for (std::size_t i = 0; i < length; ++i) {
            std::string w = vocabulary[rng.next(sizeof vocabulary / sizeof *vocabulary)];
            if (rng.next(12) == 0) w = phrases[rng.next(sizeof phrases / sizeof *phrases)];
            // The last entry never gets a comma, so the mark appended after the loop cannot form
            // ",." or ",?".
            if (i + 1 < length && rng.next(9) == 0) w += ",";
            // Counted with wordCount, because a phrase entry can hold several words. The total is
            // compared with the target between sentences, so the text may run over it by part of a
            // sentence.
            counted += kelvane::wordCount(w);
            all.push_back(w);
        }
        all.back() += rng.next(6) == 0 ? "?" : ".";
    }
    std::vector<Final> finals;
    double t = 0;
    for (std::size_t i = 0; i < all.size();) {
        // Groups of 5 to 15 entries are cut without regard to sentence ends, so a sentence may
        // stretch over several finals and a final may hold the end of one and the start of the
        // next.
        std::size_t n = 5 + rng.next(11);
        std::string text;
        for (std::size_t k = 0; k < n && i < all.size(); ++k, ++i) text += (text.empty() ? "" : " ") + all[i];
        // 0.4 s for each entry: n = 10 gives a final of 4 s.
        double duration = 0.4 * static_cast<double>(n);
        finals.push_back({text, t, t + duration});
        t += duration + (rng.next(5) == 0 ? 1.5 : 0.2);
    }
    return finals;
}

void BM_SegmentSermon(benchmark::State& state)
{
    const auto finals = sermonFinals(8000);
    std::size_t words = 0;
    for (const auto& f : finals) words += kelvane::wordCount(f.text);
    std::size_t sentences = 0;
    for (auto _ : state) {
        // A new segmenter for each pass, so no text or time carries over from the pass before.
        kelvane::SentenceSegmenter segmenter(1.2, 12, 25);
        for (const auto& f : finals) {
            sentences += segmenter.add(f.text, f.start, f.end).size();
            // The session ticks with every chunk of 0.1 s; a few of them fall between finals.
            for (double at = f.end; at < f.end + 0.3; at += 0.1) sentences += segmenter.tick(at).size();
        }
        sentences += segmenter.flush().size();
        benchmark::DoNotOptimize(sentences);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words));
    state.counters["words"] = static_cast<double>(words);
    state.counters["finals"] = static_cast<double>(finals.size());
    // The sum runs over all iterations; kAvgIterations divides it back to the sentences of one
    // pass.
    state.counters["sentences"] =
        benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SegmentSermon)->Unit(benchmark::kMillisecond);

} // namespace
