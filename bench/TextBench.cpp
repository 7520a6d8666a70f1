/*
 * Times sentence segmentation, glossary lookup, misheard-word correction and filler removal on
 * made-up German text. The inputs are worked out from indexes without a random generator, so each
 * run sees the same data. sermonWord feeds sermonEvents, whose list is replayed through a
 * segmenter; syllableWord feeds bigGlossary, from which thirtyWords takes terms to put in a
 * sentence. Inputs are built before the timed loops, and some benchmarks report counts that show
 * whether the work found anything.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/speech/FillerWords.hpp"
#include "core/text/GlossaryIndex.hpp"
#include "core/text/MisheardCorrector.hpp"
#include "core/text/PartialSegmenter.hpp"

namespace kelvane {
namespace {

// 40 entries, a number sermonWord's step of 7 shares no factor with; a length divisible by 7 would
// leave its walk on fewer words. The list includes a filler, so hesitations occur in the sermon
// too.
const std::vector<std::string> vocabulary = {
    "wir",     "danken", "Gott",   "für",       "seine",   "Gnade",    "und",      "die",   "Liebe",    "die",
    "er",      "uns",    "jeden",  "Tag",       "schenkt", "heute",    "hören",    "das",   "Wort",     "aus",
    "dem",     "Brief",  "an",     "Korinther", "ähm",     "Paulus",   "schreibt", "dass",  "Glaube",   "Hoffnung",
    "bleiben", "aber",   "größte", "unter",     "ihnen",   "Gemeinde", "Predigt",  "Jesus", "Christus", "Segen"};

// Word n of an endless sermon: a comma now and then, a full stop every 11 to 19 words.
std::string sermonWord(std::size_t n)
{
    // Steps through the list by 7 and shifts by one more every 13 words, so the order does not
    // simply repeat every 40. Word 32 gives (224 + 2) % 40 = 26, "schreibt"; 32 % 9 is 5 and 32 %
    // 16 is 0, so it gets a full stop.
    std::string w = vocabulary[(n * 7 + n / 13) % vocabulary.size()];
    if (n % (11 + n % 9) == 0)
        w += '.';
    else if (n % 7 == 3)
        w += ',';
    return w;
}

// `at` is the time handed to the segmenter with the event; `start` matters for a final only and is
// 0 in the others.
struct Event {
    enum class Kind { partial, final, tick } kind;
    std::string text;
    double at;
    double start;
};

// 60 minutes at 130 words a minute: a partial per word (each the whole utterance so far,
// the newest word sometimes first misheard), utterances of 10 to 30 words closed by a
// final, and a tick every 0.2 s.
std::vector<Event> sermonEvents()
{
    std::vector<Event> events;
    const double wordSeconds = 60.0 / 130.0;
    // 7800 words, which take 3600 s; the 0.8 s pauses between utterances come on top.
    const std::size_t words = 130 * 60;
    double t = 0, nextTick = 0;
    std::size_t n = 0;
    while (n < words) {
        // The remainder runs from 0 to 20, hence 10 to 30 words. The first utterance has 10; the
        // next starts at n = 10, where 310 % 21 = 16 gives 26.
        const std::size_t length = 10 + (n * 31) % 21;
        const double start = t;
        std::string utterance;
        for (std::size_t i = 0; i < length && n < words; ++i, ++n) {
            const std::string word = sermonWord(n);
            // Sent before the real word joins `utterance`, so the next partial replaces the last
            // word instead of adding to it, and the segmenter has to cope with text that changes.
            if (n % 5 == 0)
                events.push_back({Event::Kind::partial, utterance + (utterance.empty() ? "" : " ") + "ähm", t, 0});
            utterance += (utterance.empty() ? "" : " ") + word;
            t += wordSeconds;
            events.push_back({Event::Kind::partial, utterance, t, 0});
            // nextTick carries over from word to word, which keeps the ticks on an even grid. The
            // first word ends at about 0.46 s and brings three: 0, 0.2 and 0.4.
            while (nextTick <= t) {
                events.push_back({Event::Kind::tick, {}, nextTick, 0});
                nextTick += 0.2;
            }
        }
        events.push_back({Event::Kind::final, utterance, t, start});
        t += 0.8;
    }
    return events;
}

void BM_SegmenterSermonHour(benchmark::State& state)
{
    const auto events = sermonEvents();
    std::int64_t sentences = 0;
    for (auto _ : state) {
        // The segmenter keeps state between events, so each pass needs a new one; `sentences` also
        // starts again, so the counter reports one pass and not a sum.
        auto s = PartialSegmenter::live();
        s.clauseNeedsStarter = false;
        s.clauseMinWords = 6;
        s.setMaxSpeechSeconds(15);
        sentences = 0;
        for (const auto& e : events) {
            switch (e.kind) {
            case Event::Kind::partial: sentences += static_cast<std::int64_t>(s.addPartial(e.text, e.at).size()); break;
            case Event::Kind::final:
                sentences += static_cast<std::int64_t>(s.addFinal(e.text, e.start, e.at).size());
                break;
            case Event::Kind::tick: sentences += static_cast<std::int64_t>(s.tick(e.at).size()); break;
            }
        }
        // Fetches what is still held back after the last event, so the end of the sermon is
        // counted too.
        sentences += static_cast<std::int64_t>(s.flush().size());
        benchmark::DoNotOptimize(sentences);
    }
    state.counters["events"] = static_cast<double>(events.size());
    state.counters["sentences"] = static_cast<double>(sentences);
}
BENCHMARK(BM_SegmenterSermonHour)->Unit(benchmark::kMillisecond);

// A made-up German-looking word; some start with the prefixes that crowd real glossaries.
std::string syllableWord(std::size_t n)
{
    static const char* consonants[] = {"b", "d", "f", "g", "h", "k", "l", "m",
                                       "n", "p", "r", "s", "t", "w", "z", "sch"};
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ä", "ö", "ü", "au", "ei"};
    static const char* prefixes[] = {"Ver", "Ge", "Be", "Kirchen", "Gemeinde"};
    // x is used up like digits: its parity picks 2 or 3 syllables, then each syllable takes 16 *
    // 10 = 160 values for consonant and vowel. For n = 0, x is 12345: three syllables, "tä", "li",
    // "ba", a closing "b" and the prefix make "Vertälibab".
    std::uint64_t x = n * 2654435761u + 12345;
    std::string w = n % 10 < 3 ? prefixes[n % 5] : "";
    const int syllables = 2 + static_cast<int>(x % 2);
    x /= 2;
    for (int i = 0; i < syllables; ++i, x /= 160) {
        w += consonants[x % 16];
        w += vowels[(x / 16) % 10];
    }
    w += consonants[x % 16];
    // A word begins with a prefix or a consonant, both ASCII, so changing one byte is enough; an
    // umlaut in front would take two.
    if (w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

// Mixes the shapes of terms by remainders, and one entry can have several: entry 16 has two words
// (16 % 5 = 1) and an alternative after a slash (16 % 13 = 3). Entry i does not depend on `count`,
// so a small glossary is the beginning of a larger one.
std::vector<GlossaryEntry> bigGlossary(std::size_t count)
{
    std::vector<GlossaryEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::string term = syllableWord(i);
        if (i % 5 == 1) term.append(" ").append(syllableWord(i * 3 + 1));
        if (i % 11 == 2) term += "(n)";
        if (i % 13 == 3) term.append(" / ").append(syllableWord(i + 7));
        GlossaryEntry e;
        e.term = term;
        e.translations = {{"en", term}};
        e.core = i % 20 == 0;
        // The offset keeps these indexes clear of those used for terms, which stay below 15,000
        // with 5000 entries.
        e.misheard.push_back({syllableWord(i + 100000), std::nullopt, {}});
        if (i % 4 == 0) {
            // Two words, the second of which is also the first word of the entry's own term.
            std::string heard = syllableWord(i + 200000);
            heard.append(" ").append(syllableWord(i));
            e.misheard.push_back({heard, std::nullopt, {"gott"}});
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// Needs at least 1235 entries, since it reads entry 1234 without a check.
std::string thirtyWords(const std::vector<GlossaryEntry>& entries)
{
    std::string s = "Liebe Gemeinde, heute hören wir von " + entries[7].term + " und von " + entries[1234].term +
                    "s, denn Gott schenkt uns seine Gnade jeden Tag, auch wenn wir Gemeindeglieder " +
                    entries[421].misheard[0].heard + " nicht verstehen und zweifeln, bleibt seine Liebe größer.";
    return s;
}

void BM_GlossaryIndexBuild5000(benchmark::State& state)
{
    const auto entries = bigGlossary(5000);
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the time covers both.
        GlossaryIndex index(entries);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_GlossaryIndexBuild5000)->Unit(benchmark::kMillisecond);

void BM_GlossaryIndexMatch30Words(benchmark::State& state)
{
    const auto entries = bigGlossary(5000);
    const GlossaryIndex index(entries);
    const std::string sentence = thirtyWords(entries);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = index.matches(sentence).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_GlossaryIndexMatch30Words)->Unit(benchmark::kMicrosecond);

void BM_MisheardCorrection(benchmark::State& state)
{
    const auto entries = bigGlossary(static_cast<std::size_t>(state.range(0)));
    const MisheardCorrector corrector(entries);
    // Always taken from 5000 entries, because thirtyWords reads beyond 500. Both sizes thus
    // correct the same sentence, and its misheard word comes from entry 421, which the small
    // glossary has too.
    const std::string sentence = thirtyWords(bigGlossary(5000));
    int count = 0;
    for (auto _ : state) {
        auto result = corrector.correct(sentence, "Wir danken Gott.");
        count = result.count;
        benchmark::DoNotOptimize(result);
    }
    state.counters["replaced"] = count;
}
BENCHMARK(BM_MisheardCorrection)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MisheardCorrectorBuild5000(benchmark::State& state)
{
    const auto entries = bigGlossary(5000);
    for (auto _ : state) {
        MisheardCorrector corrector(entries);
        benchmark::DoNotOptimize(corrector);
    }
}
BENCHMARK(BM_MisheardCorrectorBuild5000)->Unit(benchmark::kMillisecond);

void BM_StrippingHesitations(benchmark::State& state)
{
    // Fillers at the start, in the middle and at the end, one of them capitalized and each next to
    // a comma.
    const std::string sentence = "Ähm, wir danken Gott, äh, für seine Gnade und, hmm, für die Liebe, ähm.";
    for (auto _ : state) benchmark::DoNotOptimize(FillerWords::strippingHesitations(sentence, SourceLanguage::de()));
}
BENCHMARK(BM_StrippingHesitations)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvane
