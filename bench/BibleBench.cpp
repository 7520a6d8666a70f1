/*
 * Measures four steps of the Bible code: parsing a whole Bible, looking up passages, finding
 * references in a sentence and matching a sentence against candidate verses. Parsing and lookup
 * share one generated JSON text, built on first use; lookup also goes through a store that is
 * parsed from it once and then kept. Verse texts come from generators with fixed seeds, so
 * repeated runs of one build work on the same data.
 */
#include <malloc.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/bible/BibleBooks.hpp"
#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace {

// Words listed twice, such as "der" and "Welt", are drawn twice as often. The sentence in the
// matching benchmark consists of the first 18 entries, so changing them changes how much it
// overlaps with the verses.
const std::vector<std::string> words = {
    "und",   "der",   "Herr",   "sprach", "zu",       "ihnen", "siehe",   "ich",    "bin",  "mit",
    "euch",  "alle",  "Tage",   "bis",    "an",       "der",   "Welt",    "Ende",   "denn", "also",
    "hat",   "Gott",  "die",    "Welt",   "geliebt",  "dass",  "er",      "seinen", "Sohn", "gab",
    "damit", "jeder", "glaubt", "nicht",  "verloren", "werde", "sondern", "Leben",  "habe", "Frieden"};

// Verse text of 12 to 30 words from the fixed vocabulary.
std::string verseText(std::mt19937& random)
{
    // Both bounds of the distribution are inclusive, hence size() - 1 for the last valid index.
    std::uniform_int_distribution<std::size_t> length(12, 30), word(0, words.size() - 1);
    std::string out;
    // The length is drawn once, in the loop's initialiser; drawn in the condition it would change
    // with each word.
    for (std::size_t i = 0, n = length(random); i < n; ++i) {
        if (i) out += ' ';
        out += words[word(random)];
    }
    return out + ".";
}

// A generated full-size Bible: 66 books, 1189 chapters, 31 102 verses (the shape of the
// Protestant canon), about 4.5 MB of JSON.
const std::string& fullBibleJSON()
{
    // Built by the first caller and kept until the program ends, so later callers get the same
    // string at no cost.
    static const std::string text = [] {
        std::mt19937 random(7);
        JSON bible = JSON::object();
        bible["_meta"] = {{"translation", "Generiert"}, {"language", "de"}};
        std::size_t made = 0;
        const std::size_t chapters = 1189, verses = 31102;
        for (std::size_t c = 0; c < chapters; ++c) {
            // Spreads the chapters evenly over the books: c = 18 gives 1188 / 1189 = 0, c = 19
            // gives 1, and the last, c = 1188, gives 65. A book gets 18 or 19 chapters.
            const auto& book = BibleBooks::all()[c * 66 / chapters].osis;
            const std::size_t chapterNo = bible.contains(book) ? bible[book].size() + 1 : 1;
            // Dividing what is left by the chapters left makes the total come out exactly: the
            // first 1001 chapters get 26 verses, the last 188 get 27.
            const std::size_t count = (verses - made) / (chapters - c);
            for (std::size_t v = 1; v <= count; ++v)
                bible[book][std::to_string(chapterNo)][std::to_string(v)] = verseText(random);
            made += count;
        }
        return json::dump(bible);
    }();
    return text;
}

void BM_ParseFullBible(benchmark::State& state)
{
    // Fetched before the loop, so that generating the text is not timed.
    const std::string& text = fullBibleJSON();
    std::size_t retained = 0, verses = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        auto parsed = BibleStore::parseBible(text);
        // Read while the result is still alive: the difference is what the parsed Bible keeps,
        // without the temporaries already freed. The counter shows the last iteration.
        retained = mallinfo2().uordblks - before;
        verses = parsed->bible.verseCount();
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["verses"] = static_cast<double>(verses);
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["retained_MB"] = static_cast<double>(retained) / 1e6;
}
BENCHMARK(BM_ParseFullBible)->Unit(benchmark::kMillisecond);

BibleStore& loadedStore()
{
    // Parsed on the first call only, so the lookup benchmark has to fetch the store before its
    // timed loop.
    static BibleStore store = [] {
        auto parsed = BibleStore::parseBible(fullBibleJSON());
        std::map<std::string, Bible> bibles;
        bibles.emplace("de", std::move(parsed->bible));
        return BibleStore(std::move(bibles));
    }();
    return store;
}

void BM_VerseLookup(benchmark::State& state)
{
    BibleStore& store = loadedStore();
    std::vector<BibleReference> references;
    // Takes chapters 1, 4, 7 and so on of each book. Verse 5 exists in all of them, since no
    // generated chapter has fewer than 26 verses.
    for (const auto& [osis, book] : store.bibleFor("de")->books())
        for (std::size_t c = 1; c <= book.size(); c += 3) references.emplace_back(osis, static_cast<int>(c), 5);
    std::size_t i = 0;
    for (auto _ : state) {
        auto verses = store.verses(references[i++ % references.size()], "de");
        benchmark::DoNotOptimize(verses);
    }
}
BENCHMARK(BM_VerseLookup)->Unit(benchmark::kMicrosecond);

void BM_ReferencesIn40Words(benchmark::State& state)
{
    const std::string sentence =
        "Liebe Gemeinde, heute lesen wir aus dem Brief an die Römer 8,28 und danach aus 1. Korinther 13, 4-7, denn "
        "dort schreibt Paulus über die Liebe, die alles erträgt, alles glaubt, alles hofft und niemals aufhört, so "
        "wie es auch Johannes 3,16 sagt, und am Ende beten wir gemeinsam.";
    // One call ahead of the loop keeps any work done only on first use out of the figure.
    BibleReferenceParser::references(sentence);
    for (auto _ : state) {
        auto found = BibleReferenceParser::references(sentence);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReferencesIn40Words)->Unit(benchmark::kMicrosecond);

void BM_MatchAgainst300Verses(benchmark::State& state)
{
    std::mt19937 random(11);
    std::vector<PreparedVerse> verses;
    // Gives 300 different references: i = 19 is 1,20, i = 20 is 2,1 and i = 299 is 15,20.
    for (int i = 0; i < 300; ++i)
        verses.push_back(PreparedVerse{BibleReference("Ps", 1 + i / 20, 1 + i % 20), verseText(random), {{"en", "x"}}});
    // A sentence that shares words with many verses, so the edit distance runs often.
    const std::string sentence = "und der Herr sprach zu ihnen siehe ich bin mit euch alle Tage bis an der Welt Ende";
    for (auto _ : state) {
        auto m =
            BibleStore::match(sentence, BibleStore::Previous{verses[17].text, 0.5}, verses, BibleStore::matchThreshold);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatchAgainst300Verses)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvane
