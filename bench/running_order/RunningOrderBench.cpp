// The running order's hot paths at the sizes of the largest import: parsing, folding, the
// read-along alignment, slide matching and the prompt lines.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/running_order/ReadAlong.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/running_order/ScreenMatcher.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace {

const std::vector<std::string> runningOrderWords = {
    "Denn",      "also",     "hat",   "Gott",         "die",   "Welt",    "geliebt,", "dass",     "er",
    "seinen",    "Sohn",     "gab",   "damit",        "alle",  "glauben", "nicht",    "verloren", "werden",
    "sondern",   "ewige",    "Leben", "Herrlichkeit", "Gnade", "Frieden", "Gemeinde", "Brüder",   "Schwestern",
    "Glaube",    "Hoffnung", "Liebe", "größte",       "unter", "ihnen",   "Himmel",   "Erde",     "Barmherzigkeit",
    "Wahrheit.", "Weg",      "Licht", "Hirte"};

// Endings that make some 2 000 distinct words of the 40, so that no cache of words has it easy.
const std::vector<std::string> runningOrderEndings = {
    "",      "e",     "en",   "er",   "es",    "em",   "lich",  "heit", "keit",  "ung",    "chen", "lein", "bar",
    "sam",   "haft",  "los",  "isch", "ig",    "end",  "ste",   "sten", "nis",   "schaft", "tum",  "ling", "wort",
    "tag",   "land",  "zeit", "mut",  "kraft", "werk", "stand", "weg",  "lauf",  "gang",   "bild", "ruf",  "sinn",
    "licht", "reich", "voll", "frei", "wert",  "ort",  "raum",  "feld", "stein", "haus",   "burg"};

// A text of exactly `length` bytes, word n of a long reading from `seed` on.
std::string runningOrderText(std::size_t length, std::size_t seed)
{
    std::string out;
    for (std::size_t n = seed;; ++n) {
        const std::string word = runningOrderWords[(n * 7 + n / 11) % runningOrderWords.size()] +
                                 runningOrderEndings[(n * 13 + n / 40) % runningOrderEndings.size()];
        if (out.size() + word.size() + 1 > length) break;
        if (!out.empty()) out += ' ';
        out += word;
    }
    out.append(length - out.size(), '.');
    return out;
}

// 300 entries with 2000 characters of wording each and `partCount` parts of `partText`
// characters; every passage is another one, so nothing is found twice.
std::string runningOrderJSON(std::size_t partText, int partCount = 30)
{
    JSON entries = JSON::array();
    for (int i = 0; i < 300; ++i) {
        JSON e{{"id", "e" + std::to_string(i)}, {"text", runningOrderText(2000, static_cast<std::size_t>(i))}};
        switch (i % 3) {
        case 0:
            e["art"] = "vers";
            e["stelle"] = "Johannes " + std::to_string(i % 21 + 1) + "," + std::to_string(i / 21 + 1) + "-40";
            break;
        case 1:
            e["art"] = "name";
            e["name"] = "Max Mustermann " + std::to_string(i);
            e["rolle"] = "Pastor";
            break;
        default:
            e["art"] = "ansage";
            e["titel"] = "Ansage " + std::to_string(i);
            break;
        }
        JSON parts = JSON::array();
        for (int k = 0; k < partCount; ++k) {
            JSON p{{"id", "e" + std::to_string(i) + "t" + std::to_string(k)},
                   {"stelle", "Johannes " + std::to_string(i % 21 + 1) + "," + std::to_string(k + 1) + "-" +
                                  std::to_string(k + 2 + i / 21)}};
            if (partText > 0) p["text"] = runningOrderText(partText, static_cast<std::size_t>(i * 31 + k));
            parts.push_back(std::move(p));
        }
        e["teile"] = std::move(parts);
        entries.push_back(std::move(e));
    }
    return JSON{{"titel", "Gottesdienst"}, {"eintraege", std::move(entries)}}.dump();
}

void BM_RunningOrderParse(benchmark::State& state)
{
    const std::string json = runningOrderJSON(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RunningOrder::parse(json, 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
    state.counters["bytes"] = static_cast<double>(json.size());
}
// Parts with a short line of wording, and parts that each carry the full 2000 characters.
BENCHMARK(BM_RunningOrderParse)->Arg(80)->Arg(2000)->Unit(benchmark::kMillisecond);

// The JSON reader alone, for comparison with the import.
void BM_RunningOrderJSONOnly(benchmark::State& state)
{
    const std::string json = runningOrderJSON(80);
    for (auto _ : state) benchmark::DoNotOptimize(JSON::parse(json));
}
BENCHMARK(BM_RunningOrderJSONOnly)->Unit(benchmark::kMillisecond);

void BM_RunningOrderFold(benchmark::State& state)
{
    const std::string text = runningOrderText(2000, 3);
    for (auto _ : state) benchmark::DoNotOptimize(RunningOrder::fold(text));
}
BENCHMARK(BM_RunningOrderFold)->Unit(benchmark::kMicrosecond);

void BM_ReadAlongAlign(benchmark::State& state)
{
    // The planner's form: the text's words as columns of a table, one cached row per spoken word.
    const ReadAlong::Text text("l", std::nullopt, 0, 1, runningOrderText(6000, 0));
    if (text.words.size() < 300) {
        state.SkipWithError("text too short");
        return;
    }
    std::vector<std::string> words(text.words.begin(), text.words.begin() + 300);
    std::vector<bool> content(text.content.begin(), text.content.begin() + 300);
    ReadAlong::Vocab vocab;
    ReadAlong::Table table;
    const auto columns = table.columnsFor(words, vocab);
    const auto spokenWords = ReadAlong::words(runningOrderText(1200, 120));
    std::vector<std::string> spoken(spokenWords.begin(), spokenWords.begin() + 60);
    std::vector<std::vector<double>> rows;
    for (const auto& w : spoken) rows.push_back(table.row(w));
    for (auto _ : state) benchmark::DoNotOptimize(ReadAlong::align(columns, content, rows));
}
BENCHMARK(BM_ReadAlongAlign)->Unit(benchmark::kMicrosecond);

void BM_ReadAlongAlignFresh(benchmark::State& state)
{
    // The self-contained form, with a vocabulary made for each call.
    const ReadAlong::Text whole("l", std::nullopt, 0, 1, runningOrderText(6000, 0));
    ReadAlong::Text text = whole;
    text.words.resize(300);
    text.content.resize(300);
    const auto spokenWords = ReadAlong::words(runningOrderText(1200, 120));
    std::vector<std::string> spoken(spokenWords.begin(), spokenWords.begin() + 60);
    for (auto _ : state) benchmark::DoNotOptimize(ReadAlong::align(text, spoken));
}
BENCHMARK(BM_ReadAlongAlignFresh)->Unit(benchmark::kMicrosecond);

void BM_ScreenCandidates(benchmark::State& state)
{
    const RunningOrder order =
        RunningOrder::parse(runningOrderJSON(80, static_cast<int>(state.range(0))), 1).runningOrder;
    ScreenSlide slide;
    slide.presentationUUID = "uuid";
    slide.text = "Johannes 3,16\n" + runningOrderText(120, 40) + "\n" + runningOrderText(120, 90);
    for (auto _ : state) benchmark::DoNotOptimize(ScreenMatcher::candidates(slide, order));
}
// 300 entries without parts, and with 30 parts each.
BENCHMARK(BM_ScreenCandidates)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_RunningOrderCompactLines(benchmark::State& state)
{
    const RunningOrder order =
        RunningOrder::parse(runningOrderJSON(0, static_cast<int>(state.range(1))), 1).runningOrder;
    const RunningOrder::VerseStart start = [](const BibleReference&) -> std::optional<std::string> {
        return "Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab";
    };
    for (auto _ : state) benchmark::DoNotOptimize(order.compactLines(start, static_cast<std::size_t>(state.range(0))));
}
// 300 entries at 12 and 45 words, then with 30 parts each (9 300 lines).
BENCHMARK(BM_RunningOrderCompactLines)->Args({12, 0})->Args({45, 0})->Args({12, 30})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvane
