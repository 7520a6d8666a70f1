// The API's JSON writer on a tree of about 1 MB (a transcript answer of 2 000 sentences with
// translations and times): bytes written per second. The goal is at least 50 MB/s.

#include <benchmark/benchmark.h>

#include "server/api/APIFormat.hpp"

namespace {

using namespace kelvane;

JSON transcriptTree()
{
    JSON sentences = JSON::array();
    for (int n = 1; n <= 2000; ++n) {
        sentences.push_back(
            JSON{{"seq", n},
                 {"source", "de"},
                 {"text", "Und Gott sprach: „Es werde Licht!“ Und es ward Licht. Satz " + std::to_string(n)},
                 {"translations",
                  {{"en", "And God said, \"Let there be light,\" and there was light."},
                   {"fr", "Dieu dit : « Que la lumière soit ! » Et la lumière fut."},
                   {"uk", "І сказав Бог: Хай станеться світло! І сталося світло."}}},
                 {"start", n * 2.5},
                 {"end", n * 2.5 + 1.75},
                 {"wallStart", 1734450000.125 + n},
                 {"wallEnd", 1734450001.875 + n},
                 {"references", JSON::array({"1. Mose 1,3"})}});
    }
    return JSON{{"session", "aktuell"}, {"live", true}, {"seq", 2000}, {"sentences", std::move(sentences)}};
}

void APIWriterOnAMegabyteTree(benchmark::State& state)
{
    const JSON tree = transcriptTree();
    std::string out;
    for (auto _ : state) {
        out.clear();
        APIFormat::appendJSON(tree, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(out.size()));
    state.counters["treeBytes"] = static_cast<double>(out.size());
}
BENCHMARK(APIWriterOnAMegabyteTree)->Unit(benchmark::kMillisecond);

} // namespace
