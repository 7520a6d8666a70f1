/*
 * Times three steps around a model's translation: parsing the streamed JSON reply, building the
 * prompts and recording the token usage. The two parser benchmarks feed the same reply in pieces
 * of different size, so their bytes per second compare directly. The prompt benchmark builds both
 * system prompts from one large request. The store benchmark shares one store on disk between its
 * threads, and thread 0 alone makes and removes it around the timed loop.
 */
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "core/text/PartialFieldParser.hpp"
#include "core/text/Text.hpp"
#include "core/translation/ClaudePrompts.hpp"
#include "core/translation/TokenUsageStore.hpp"

namespace {

using namespace kelvane;

// A reply of the model as it streams: ten languages, mostly not ASCII, with escapes.
std::string reply()
{
    const std::string sentence =
        R"({"en":"The Lord bless you and keep you; the Lord make his face shine on you.",)"
        R"("fa":"خداوند تو را برکت دهد و تو را محافظت کند؛ خداوند روی خود را بر تو بتاباند.",)"
        R"("uk":"Нехай Господь благословить тебе і збереже тебе; нехай Господь засяє обличчям своїм.",)"
        R"("ru":"Да благословит тебя Господь и сохранит тебя; да осияет тебя Господь лицом Своим.",)"
        R"("ar":"يباركك الرب ويحرسك، يضيء الرب بوجهه عليك.",)"
        R"("tr":"Rab seni kutsasın ve korusun; Rab yüzünü sana parlatsın.",)"
        R"("es":"El Señor te bendiga y te guarde; el Señor haga resplandecer su rostro sobre ti.",)"
        R"("fr":"Que l\u2019Éternel te bénisse et te garde ; qu\u2019il fasse briller sa face sur toi.",)"
        R"("pl":"Niech cię Pan błogosławi i strzeże; niech Pan rozpromieni nad tobą swoje oblicze.",)"
        R"("te":"యెహోవా నిన్ను ఆశీర్వదించి నిన్ను కాపాడును గాక; \"యెహోవా\" నీకు తన ముఖకాంతిని ప్రకాశింపజేయును గాక."})";
    return sentence;
}

// The field parser fed one user-perceived character per call, as the slowest stream would.
void BM_PartialFieldParserOneCharacterAtATime(benchmark::State& state)
{
    const std::string text = reply();
    // The views point into text, which must stay alive and unchanged while they are fed. Splitting
    // here keeps its cost out of the timed loop.
    const std::vector<std::string_view> characters = text::graphemes(text);
    std::size_t fields = 0;
    for (auto _ : state) {
        // A parser carries its state from one feed to the next, so each pass over the reply starts
        // with a new one.
        PartialFieldParser parser;
        for (auto c : characters) fields += parser.feed(c).size();
    }
    benchmark::DoNotOptimize(fields);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PartialFieldParserOneCharacterAtATime);

// Feeds the reply in pieces of 24 bytes, cut without regard to characters: a Cyrillic letter takes
// two bytes and a Telugu one three, so a piece can end inside one. substr shortens the last piece
// to what is left.
void BM_PartialFieldParserWholeDeltas(benchmark::State& state)
{
    const std::string text = reply();
    std::size_t fields = 0;
    for (auto _ : state) {
        PartialFieldParser parser;
        for (std::size_t i = 0; i < text.size(); i += 24)
            fields += parser.feed(std::string_view(text).substr(i, 24)).size();
    }
    benchmark::DoNotOptimize(fields);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PartialFieldParserWholeDeltas);

// A full service: ten languages, 40 glossary entries, hits, examples, context, continuation.
TranslationRequest fullRequest()
{
    TranslationRequest r(42, "Und der Friede Gottes, welcher höher ist als alle Vernunft, bewahre eure Herzen.",
                         SourceLanguage::de(), {"fa", "uk", "ru", "ar", "tr", "es", "fr", "pl", "te", "en"});
    for (int i = 0; i < 40; ++i) {
        GlossaryEntry e;
        e.term = "Begriff" + std::to_string(i);
        e.note = i % 3 == 0 ? "Hinweis" : "";
        // Every code has two letters, so the test depends on i alone: entries 2, 6, 10 and so on
        // to 38 get no translation, the other 30 get all ten.
        for (const auto& code : r.targets)
            if ((i + code.size()) % 4 != 0) e.translations[code] = "Übersetzung " + std::to_string(i) + " " + code;
        if (i % 7 == 0) e.group = "Namen";
        r.glossary.push_back(std::move(e));
    }
    // Copies of two finished entries, so the glossary must be filled first. Both have
    // translations; entry 3 also has a note, entry 8 has none.
    r.glossaryHits = {r.glossary[3], r.glossary[8]};
    for (int i = 0; i < 3; ++i) {
        TranslationExample ex;
        ex.text = "Der Friede sei mit euch " + std::to_string(i);
        for (const auto& code : r.targets) ex.translations[code] = "Peace be with you " + code;
        r.examples.push_back(std::move(ex));
    }
    r.context = {"Wir kommen zum Segen.", "Steht bitte auf.", "Der Herr segne euch."};
    r.hints = "Heute Abendmahl. Gastprediger: Pastor Kim.";
    r.continuesPrevious = true;
    // Only two of the ten targets have an earlier translation to continue from.
    r.previousTranslations = {{"en", "And the peace"}, {"fr", "Et la paix"}};
    r.fillerFilter = true;
    return r;
}

void BM_PromptBuildStableAndVolatile(benchmark::State& state)
{
    const TranslationRequest r = fullRequest();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto stable = ClaudePrompts::stableSystemPrompt(r);
        auto volatile_ = ClaudePrompts::volatileSystemPrompt(r);
        // Overwritten, not summed: the request never changes, so the last pass gives the size of
        // one pair of prompts.
        bytes = stable.size() + volatile_.size();
        benchmark::DoNotOptimize(stable);
        benchmark::DoNotOptimize(volatile_);
    }
    state.counters["promptBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PromptBuildStableAndVolatile)->Unit(benchmark::kMicrosecond);

// One report with the full atomic rewrite of a store that holds a month of hourly buckets.
// Threads record into the same store at once: a report never waits for another's disk write.
void BM_TokenUsageStoreRecord(benchmark::State& state)
{
    // The function runs once on each thread, and static storage is what lets them all see the one
    // store that thread 0 makes.
    static std::filesystem::path folder;
    static TokenUsageStore* store = nullptr;
    // A whole number of hours, so each step of 3600 s below lands exactly on the start of an hour.
    constexpr double start = 490000.0 * 3600;
    if (state.thread_index() == 0) {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/kelvane-bench-XXXXXX";
        folder = ::mkdtemp(tmpl);
        store = new TokenUsageStore(folder / "tokens.json");
        // 744 hours are 31 days of 24. The other threads cannot reach the store before it is
        // filled, since the timed loop starts only when all threads have arrived at it.
        for (int h = 0; h < 744; ++h) store->record(TokenUsage{1000, 200, 300, 10}, start + h * 3600.0, 0.004);
    }
    // All threads report into the same hour, the one right after the last hour filled above.
    for (auto _ : state) store->record(TokenUsage{1200, 80, 300, 50}, start + 744 * 3600.0, 0.0021);
    // The loop also ends for all threads together, so none still records when the store is
    // deleted. The store goes before its folder, and the next run, with another iteration or
    // thread count, builds both anew.
    if (state.thread_index() == 0) {
        delete store;
        store = nullptr;
        kelvane::bench::removeFolder(folder);
    }
}
BENCHMARK(BM_TokenUsageStoreRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(4);

} // namespace
