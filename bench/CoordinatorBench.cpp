/*
 * Drives the translation coordinator through a complete run on a single thread. A coroutine on the
 * coordinator's strand submits all sentences, then reads events until each sentence has reported
 * its end, and finishes the coordinator so that the io_context can run out of work. Context,
 * translators and coordinator are built anew in each iteration, so their setup is part of the
 * time.
 */
#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "core/translation/FakeTranslator.hpp"
#include "core/translation/TranslationCoordinator.hpp"

namespace {

namespace asio = boost::asio;
using namespace kelvane;

// 1 000 sentences into 10 languages through a chain of two zero-delay translators, the first of
// which leaves one language to the second: every sentence takes two tries.
void BM_CoordinatorThousandSentencesTenLanguages(benchmark::State& state)
{
    // Eleven entries for ten targets: "de" is the source language, and its events are left out of
    // the count below.
    const std::vector<std::string> languages = {"de", "en", "fr", "es", "it", "pt", "ro", "ru", "uk", "tr", "ar"};
    constexpr int sentences = 1000;
    std::size_t translations = 0;
    for (auto _ : state) {
        asio::io_context ctx;
        TranslationCoordinator::Strand strand(ctx.get_executor());
        auto first = std::make_shared<FakeTranslator>(ctx.get_executor(), "Erster");
        first->setMissingLanguages({"ar"});
        auto second = std::make_shared<FakeTranslator>(ctx.get_executor(), "Zweiter");
        auto coordinator = std::make_shared<TranslationCoordinator>(strand, std::vector<TranslatorPtr>{first, second},
                                                                    3, 5.0, std::make_shared<WallClock>());
        translations = 0;
        asio::co_spawn(
            strand,
            [&]() -> asio::awaitable<void> {
                // Set before the first submit, so that the languages are known when sentences
                // arrive.
                coordinator->setActiveLanguages(languages);
                for (int seq = 1; seq <= sentences; ++seq)
                    coordinator->submit(Sentence(seq, SourceLanguage::de(),
                                                 "Der Herr segne dich und behüte dich, Satz " + std::to_string(seq)));
                int ended = 0;
                // The end of a sentence is recognised by the wording of a log line, so that text
                // and this search must change together. An ended event stream also leaves the
                // loop.
                while (ended < sentences) {
                    auto event = co_await coordinator->events().next();
                    if (!event) break;
                    if (auto* t = event->get<PipelineEvent::Translation>(); t && t->language != "de") ++translations;
                    if (auto* l = event->get<PipelineEvent::Log>();
                        l && l->message.find(" Sprachen nach ") != std::string::npos)
                        ++ended;
                }
                coordinator->finish();
            },
            asio::detached);
        // Blocks until the coroutine is done, which keeps the locals it captured by reference
        // alive.
        ctx.run();
    }
    state.counters["translations"] = static_cast<double>(translations);
}
BENCHMARK(BM_CoordinatorThousandSentencesTenLanguages)->Unit(benchmark::kMillisecond);

} // namespace
