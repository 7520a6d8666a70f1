// The API's JSON writer on a tree of about 1 MB (a transcript answer of 2 000 sentences with
// translations and times): bytes written per second. The goal is at least 50 MB/s.

#include <benchmark/benchmark.h>

#include "APIWriterTree.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace {

using namespace kelvane;

void APIWriterOnAMegabyteTree(benchmark::State& state)
{
    const JSON tree = bench::apiWriterTree();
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
