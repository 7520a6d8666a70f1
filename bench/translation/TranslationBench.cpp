// The on-device translator on real weights: flan-t5 as installed from the hub (the folder of
// KELVANELIVE_TRANSLATION_MODELS, by default the tests' $HF_HOME/kelvane-translation; fill it
// with tests/tools fetch_translation_model). Per run, German sermon sentences into 1, 3 and 11
// languages at once at 4 threads: sentence end → the last language's translation (p50, p95),
// the tokens decoded a second and the process's peak resident memory. A model not installed
// skips its rows.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/translation/LlamaModel.hpp"
#include "platform/translation/OnDeviceModels.hpp"

namespace {

const std::vector<std::string> sermon{
    "Wir beten für den Frieden in der Welt.",
    "Gott hat die Welt so sehr geliebt, dass er seinen einzigen Sohn gab.",
    "Heute feiern wir gemeinsam das Abendmahl.",
    "Die Kollekte ist heute für die Arbeit mit Kindern bestimmt.",
    "Lasst uns einander in Liebe begegnen, wie Christus uns begegnet ist.",
    "Nach dem Gottesdienst sind alle herzlich zum Kaffee eingeladen.",
};
const std::vector<std::string> elevenLanguages{"en", "fr", "ro", "es", "it", "nl", "pt", "pl", "uk", "ru", "tr"};

std::string modelsFolder()
{
    if (const char* set = std::getenv("KELVANELIVE_TRANSLATION_MODELS")) return set;
    const char* hf = std::getenv("HF_HOME");
    const char* home = std::getenv("HOME");
    return (hf ? std::string(hf) : std::string(home ? home : "") + "/.cache/huggingface") + "/kelvane-translation";
}

double peakResidentMB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
}

void BM_OnDeviceTranslation(benchmark::State& state, const std::string& name)
{
    std::optional<kelvane::OnDeviceModelInfo> info;
    for (auto& m : kelvane::makeOnDeviceModelCatalog(modelsFolder())->installed())
        if (m.name == name) info = m;
    if (!info) {
        state.SkipWithError((name + " not installed in " + modelsFolder()).c_str());
        return;
    }
    kelvane::LlamaModel model(info->name, info->file, {.threads = 4});
    const std::vector<std::string> targets(elevenLanguages.begin(), elevenLanguages.begin() + state.range(0));
    std::vector<double> latencies;
    double tokens = 0, decoding = 0;
    for (auto _ : state) {
        for (const auto& sentence : sermon) {
            const auto start = std::chrono::steady_clock::now();
            model.translate(sentence, "de", targets, [](std::size_t, std::string) {}, {});
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            latencies.push_back(seconds);
            tokens += model.lastCounts().generatedTokens;
            decoding += seconds;
        }
    }
    state.counters["p50_s"] = quantile(latencies, 0.5);
    state.counters["p95_s"] = quantile(latencies, 0.95);
    state.counters["tokens_per_second"] = decoding > 0 ? tokens / decoding : 0;
    state.counters["peak_rss_mb"] = peakResidentMB();
}

BENCHMARK_CAPTURE(BM_OnDeviceTranslation, flan_t5_small, std::string("google/flan-t5-small"))
    ->Arg(1)
    ->Arg(3)
    ->Arg(11)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_OnDeviceTranslation, flan_t5_base, std::string("google/flan-t5-base"))
    ->Arg(1)
    ->Arg(3)
    ->Arg(11)
    ->Unit(benchmark::kSecond);

} // namespace
