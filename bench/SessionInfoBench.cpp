/*
 * Measures how long it takes to turn one full session status into JSON text. The record is built
 * once from fixed values before the timed loop, so each pass encodes the same data and the loop
 * covers the conversion to JSON, the dump to a string and the release of both.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/records/SessionInfo.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace {

// A status with eleven languages, every row carrying all of its runtime fields, as the web
// server sends it to every admin page on each status tick.
SessionInfo elevenLanguageStatus()
{
    const std::vector<std::pair<std::string, std::string>> languages{
        {"de", "Deutsch"},  {"en", "English"},   {"fr", "Français"}, {"es", "Español"},
        {"it", "Italiano"}, {"pt", "Português"}, {"ru", "Русский"},  {"uk", "Українська"},
        {"ar", "العربية"},  {"fa", "فارسی"},     {"tr", "Türkçe"}};
    std::vector<LanguageStatus> rows;
    std::int64_t listeners = 0;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const auto& [code, name] = languages[i];
        // Arabic and Persian are the two right-to-left rows.
        bool rtl = code == "ar" || code == "fa";
        LanguageStatus row(code, name, rtl, true, true, static_cast<std::int64_t>(10 + i),
                           static_cast<std::int64_t>(5 + i), 1.25 + 0.1 * static_cast<double>(i),
                           2.5 + 0.1 * static_cast<double>(i), "Stimme " + name + " (Premium)");
        // The runtime fields vary by row: English alone gets true as the first runtime argument,
        // and the voice is marked paid on even indexes.
        rows.push_back(
            row.withRuntime(code == "en", 600.0 + static_cast<double>(i), 1200.0, true).withVoicePaid(i % 2 == 0));
        // Summed from the finished rows, so the total in the status agrees with them.
        listeners += row.listeners;
    }
    SessionInfo s(true, false, Scene::sermon, SourceLanguage::de(), std::move(rows), listeners, 3723.4,
                  "Gottesdienst Sonntag, 3. März 2024, 10:00", "Claude", ResourceLevel::green, 0.31,
                  "Und der Friede Gottes, welcher höher ist als alle Vernunft, bewahre eure Herzen.", true, 48.2, 812.5,
                  9120.0);
    s.hints = "Taufe von Lena";
    s.audioInputName = "USB Audio, Kanal 1";
    s.tokenUsage = TokenUsageSummary{120000, 1.52, 8000, 0.11, 320};
    s.voiceUsage = TokenUsageSummary{54000, 4.3, 2100, 0.19, 82};
    return s;
}

void BM_SessionInfoEncodeElevenLanguages(benchmark::State& state)
{
    const SessionInfo info = elevenLanguageStatus();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json::dump(json::encode(info));
        // The same in each pass, so the last value serves as the counter.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SessionInfoEncodeElevenLanguages)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvane
