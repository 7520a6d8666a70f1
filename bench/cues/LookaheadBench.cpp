// The look-ahead's and the director's own work per request: reading a 2 KB look-ahead answer,
// reading and repairing a cut-off 32 KB director answer, the volatile prompt, the stable prompt
// of a 300-entry running order, and 100 look-ahead calls one after another to the fake Messages
// API on one kept connection (goal: under a second in all).

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/cues/ClaudeLookahead.hpp"
#include "core/cues/CueDirectorPlan.hpp"
#include "core/cues/LookaheadAnswer.hpp"
#include "core/cues/LookaheadPrompt.hpp"
#include "fakes/FakeMessagesServer.hpp"

namespace kelvane {
namespace {

namespace asio = boost::asio;

std::string lookaheadAnswerOf2KB()
{
    std::string candidates;
    for (int i = 0; i < 5; ++i) {
        if (i) candidates += ",";
        candidates += R"({"id":"v)" + std::to_string(i) + R"(","teil":"v)" + std::to_string(i) +
                      R"(b","sicherheit":"0,7)" + std::to_string(i) + R"(","stelle":"Matthäus 13,)" +
                      std::to_string(i + 1) + R"("})";
    }
    std::string text = "Gern, hier meine Einschätzung:\n```json\n{\"vers_kommt\":{\"kandidaten\":[" + candidates +
                       "],\"grund\":\"Er kündigt die Lesung an\"},\"sprecher_kommt\":{\"kandidaten\":[" + candidates +
                       "],\"name\":\"Anna\",\"grund\":\"Übergabe\"},\"ansage_kommt\":{\"kandidaten\":[" + candidates +
                       "],\"titel\":\"Weihnachtsspecials\",\"grund\":\"Titel genannt\"}}\n```\n";
    while (text.size() < 2048) text += "Ich hoffe, das hilft. ";
    return text;
}

void BM_LookaheadAnswerParse2KB(benchmark::State& state)
{
    const std::string text = lookaheadAnswerOf2KB();
    for (auto _ : state) benchmark::DoNotOptimize(LookaheadAnswer::parse(text));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_LookaheadAnswerParse2KB)->Unit(benchmark::kMicrosecond);

void BM_CueDirectorPlanParseRepair32KB(benchmark::State& state)
{
    std::string text = R"({"naechste":[)";
    int i = 0;
    while (text.size() < 32 * 1024) {
        if (i) text += ",";
        text += R"({"id":"v)" + std::to_string(i) +
                R"(","teil":null,"wann":"in 12 s","in_s":null,"sicherheit":0.8,)"
                R"("grund":"Er kündigt die Lesung an, ein \"Zitat\" folgt"})";
        ++i;
    }
    text += R"(,{"id":"v9999","teil":null,"wann":"jetzt","sicherheit":0.9,"grund":"Er li)";
    for (auto _ : state) benchmark::DoNotOptimize(CueDirectorPlan::parse(text));
    state.SetLabel(std::to_string(text.size()) + " bytes, cut off");
}
BENCHMARK(BM_CueDirectorPlanParseRepair32KB)->Unit(benchmark::kMicrosecond);

void BM_LookaheadVolatilePrompt(benchmark::State& state)
{
    const std::vector<std::string> context{
        "Wir kommen jetzt zum zweiten Teil der Predigt, und der ist mir besonders wichtig.",
        "Jesus erzählt ein Gleichnis vom Sämann, der auf verschiedene Böden sät.",
        "Manches fällt auf den Weg, manches auf felsigen Boden, manches unter die Dornen."};
    const std::vector<std::string> shown{"v1", "n1", "a1", "a2"};
    const std::vector<std::string> expected{"vers v2 (Vorahnung 60 %)", "ansage a3"};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LookaheadPrompt::volatileText(context, "und lasst uns das mal lesen", shown, expected));
}
BENCHMARK(BM_LookaheadVolatilePrompt)->Unit(benchmark::kMicrosecond);

void BM_LookaheadStablePrompt300(benchmark::State& state)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back("v" + std::to_string(i) + " | vers | Matthäus 13," + std::to_string(i % 50 + 1) +
                        " | \"Siehe, es ging ein Sämann aus, zu säen. Und indem er säte, fiel einiges an den Weg\"");
    for (auto _ : state) benchmark::DoNotOptimize(LookaheadPrompt::stable(lines));
}
BENCHMARK(BM_LookaheadStablePrompt300)->Unit(benchmark::kMicrosecond);

void BM_LookaheadCallsOnOneConnection(benchmark::State& state)
{
    test::FakeMessagesServer server;
    constexpr int calls = 100;
    std::size_t connections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < calls; ++i)
            server.enqueueMessage(test::FakeMessage::text(R"({"vers_kommt":{"kandidaten":[{"id":"v1",)"
                                                          R"("sicherheit":0.8}],"grund":"Stelle"}})")
                                      .withUsage(260, 45, 1200, 0));
        const std::size_t before = server.http().connectionsAccepted();
        state.ResumeTiming();
        asio::io_context io;
        {
            HTTPClientOptions options;
            options.keepAlive = true;
            ClaudeLookahead client(
                "claude-haiku-5-5", server.baseURL(), [] { return std::optional<std::string>("sk-ant-bench"); },
                HTTPClient(options));
            LookaheadRequest request;
            request.stable = std::string(4000, 's');
            request.volatileText = "Last sentences:\n- Wir lesen.\nBeing spoken now: (pause)";
            int answered = 0;
            asio::co_spawn(
                io,
                [&]() -> asio::awaitable<void> {
                    for (int i = 0; i < calls; ++i) {
                        LookaheadAnswer answer = co_await client.ask(request);
                        if (answer.verse) ++answered;
                    }
                },
                asio::detached);
            io.run();
            if (answered != calls) state.SkipWithError("not every call was answered");
        }
        connections = server.http().connectionsAccepted() - before;
    }
    state.SetLabel(std::to_string(calls) + " calls, " + std::to_string(connections) + " connection(s)");
}
BENCHMARK(BM_LookaheadCallsOnOneConnection)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kelvane
