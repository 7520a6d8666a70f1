/*
 * Measures the loading of a settings file that needs migration, once in memory and once through
 * the store from disk. Both benchmarks take their input from the same generated text, built before
 * timing starts, so their difference shows roughly what the file access and the store add.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "core/settings/SettingsDecoding.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/util/JSON.hpp"

namespace {

using namespace kelvane;

// A settings file as a church would have it after a year: customised languages and voices,
// respelling lists, interface lines, written by an old version (no version keys), so that
// every migration step has work to do.
std::string realisticFile()
{
    AppSettings s;
    s.adminPassword = "Kirche-2024!";
    s.remoteToken = "0123456789abcdef01234567";
    s.macVoiceMale = "M5";
    s.macVoiceFemale = "F1";
    s.idleStreamStopSeconds = 60;
    s.audioTransport = "hls-alt";
    s.sourceLanguageAuto = true;
    // Drops the tenth default language, so the list differs from the defaults; there must be at
    // least ten.
    s.languages.erase(s.languages.begin() + 9);
    for (int i = 0; i < 40; ++i) s.pronunciations["Wort" + std::to_string(i)] = "Sprechweise" + std::to_string(i);
    for (const auto& l : s.languages) {
        for (int i = 0; i < 10; ++i) s.pronunciationsByLanguage[l.code]["Name" + std::to_string(i)] = "Aussprache";
        s.voiceRules[l.code] = {{"speaker", "clone"}, {"male", "mac"}, {"female", "apple"}};
    }
    // Uses the first six remaining languages, with 3, 5 and so on up to 13 as the channel
    // argument.
    for (int i = 0; i < 6; ++i)
        s.interfaceOutput.extras.push_back(InterfaceLine::make(s.languages[static_cast<std::size_t>(i)].code,
                                                               InterfaceChannels::make(3 + 2 * i, false), -3));
    s.elevenLabsShownVoices = {"voice-a", "voice-b", "voice-c", "voice-d"};
    s.elevenLabsVoiceSettings = ElevenVoiceSettings{0.5, 0.75, 0.1, true, 1.05};
    JSON j = json::encode(s);
    // Erased after encoding, so the file lacks just these keys and is otherwise a complete record.
    for (const char* key :
         {"macVoiceDefaultsVersion", "sourceDefaultsVersion", "languageDefaultsVersion", "textStopSeconds"})
        j.erase(key);
    return json::dumpPretty(j);
}

void SettingsDecodeAndMigrate(benchmark::State& state)
{
    const std::string bytes = realisticFile();
    const AppSettings defaults;
    for (auto _ : state) {
        // Decoded afresh in each pass, because migrate changes the record in place and a second
        // run on it would find the work already done.
        AppSettings s = SettingsDecoding::overlayDecode(defaults, bytes);
        SettingsDecoding::migrate(s, bytes);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(SettingsDecodeAndMigrate)->Unit(benchmark::kMicrosecond);

// The whole store load, from reading the file to the migrated record.
void SettingsStoreLoad(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("kein temporärer Ordner");
        return;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "settings.json";
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and
    // closed before the first load.
    std::ofstream(path) << realisticFile();
    SettingsStore store(path);
    for (auto _ : state) {
        store.load();
        benchmark::DoNotOptimize(store.settings());
    }
    kelvane::bench::removeFolder(folder);
}
BENCHMARK(SettingsStoreLoad)->Unit(benchmark::kMicrosecond);

} // namespace
