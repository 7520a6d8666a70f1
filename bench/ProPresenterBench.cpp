// The ProPresenter link: decoding a 500-slide presentation and a 2 000-node playlist tree (goal
// under 10 ms each), one connected poll step against the fake host (under 10 ms), a status
// update to the activeSlide event with the presentation cached (under 50 ms) and read afresh
// (under 150 ms), a context build of 10 playlists and 300 text slides (under 2 s, one request
// per distinct presentation), Tesseract on a 1 000 px thumbnail, and the prompt text and the
// recognition hints of 300 slides (under 5 ms each).

#include <chrono>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "BenchSupport.hpp"
#include "core/propresenter/HTTPProPresenterService.hpp"
#include "core/propresenter/ProPresenterDecoding.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeProPresenter.hpp"
#include "platform/vision/SlideOCR.hpp"

namespace {

using namespace kelvane;
namespace asio = boost::asio;

std::string ppBenchPresentation(int slides)
{
    JSON groups = JSON::array();
    for (int g = 0; g < slides / 10; ++g) {
        JSON list = JSON::array();
        for (int s = 0; s < 10; ++s)
            list.push_back({{"enabled", true},
                            {"text", "Zeile eins der Folie\r\nZeile zwei " + std::to_string(g * 10 + s)},
                            {"label", "Folie " + std::to_string(s)},
                            {"notes", ""}});
        groups.push_back({{"name", "Strophe " + std::to_string(g)}, {"slides", list}});
    }
    return JSON{{"presentation", {{"id", {{"uuid", "P"}, {"name", "Lied"}}}, {"groups", groups}}}}.dump();
}

std::string ppBenchTree(int nodes)
{
    JSON tree = JSON::array();
    int made = 0;
    while (made < nodes) {
        JSON folder{{"id", {{"uuid", "F" + std::to_string(made)}, {"name", "Ordner"}}}, {"field_type", "group"}};
        ++made;
        JSON children = JSON::array();
        for (int i = 0; i < 19 && made < nodes; ++i, ++made)
            children.push_back(
                {{"id", {{"uuid", "L" + std::to_string(made)}, {"name", "Liste " + std::to_string(made)}}},
                 {"field_type", "playlist"}});
        folder["children"] = children;
        tree.push_back(folder);
    }
    return tree.dump();
}

void DecodeFiveHundredSlidePresentation(benchmark::State& state)
{
    const auto body = ppBenchPresentation(500);
    for (auto _ : state) benchmark::DoNotOptimize(ProPresenterDecoding::presentation(body));
    state.counters["bytes"] = static_cast<double>(body.size());
}
KELVANE_BENCHMARK(DecodeFiveHundredSlidePresentation)->Unit(benchmark::kMillisecond);

void DecodeTwoThousandNodePlaylistTree(benchmark::State& state)
{
    const auto body = ppBenchTree(2000);
    for (auto _ : state) benchmark::DoNotOptimize(ProPresenterDecoding::playlists(body));
}
KELVANE_BENCHMARK(DecodeTwoThousandNodePlaylistTree)->Unit(benchmark::kMillisecond);

// The link against the fake host on loopback, stepped by hand.
struct PPBenchLink {
    explicit PPBenchLink(std::uint16_t port, bool stream)
    {
        ProPresenterServiceOptions options;
        options.endpoint = {"127.0.0.1", port};
        options.mappingURL = std::filesystem::temp_directory_path() / "pp-bench-mapping.json";
        options.useStatusStream = stream;
        HTTPProPresenterService::Dependencies deps;
        deps.executor = io.get_executor();
        service = HTTPProPresenterService::make(std::move(options), std::move(deps));
        events.emplace(service->events());
    }
    void run(asio::awaitable<void> op)
    {
        bool done = false;
        std::exception_ptr error;
        asio::co_spawn(io, std::move(op), [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
        io.restart();
        const kelvane::bench::Deadline deadline("the end of a link operation");
        while (!done) {
            deadline.check();
            io.run_one_for(std::chrono::milliseconds(20));
        }
        if (error) std::rethrow_exception(error);
    }
    template <class T> T run(asio::awaitable<T> op)
    {
        std::optional<T> out;
        bool done = false;
        asio::co_spawn(io, std::move(op), [&](std::exception_ptr, T v) {
            out.emplace(std::move(v));
            done = true;
        });
        io.restart();
        const kelvane::bench::Deadline deadline("the end of a link operation");
        while (!done) {
            deadline.check();
            io.run_one_for(std::chrono::milliseconds(20));
        }
        return std::move(*out);
    }
    bool waitForSlide()
    {
        io.restart();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            while (auto e = events->tryNext())
                if (std::holds_alternative<ProPresenterEvent::ActiveSlide>(e->value)) return true;
            io.run_one_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    asio::io_context io;
    std::shared_ptr<HTTPProPresenterService> service;
    std::optional<AsyncStream<ProPresenterEvent>> events;
};

void ppBenchPresentations(test::FakeProPresenter& host, int presentations, int slides)
{
    for (int p = 0; p < presentations; ++p) {
        std::vector<test::FakeSlide> list;
        for (int s = 0; s < slides; ++s) list.push_back({"Text " + std::to_string(p) + "." + std::to_string(s)});
        host.addPresentation("P-" + std::to_string(p), "Lied " + std::to_string(p), {{"Strophe", std::move(list)}});
    }
}

void ConnectedPollStep(benchmark::State& state)
{
    test::FakeProPresenter host;
    ppBenchPresentations(host, 1, 20);
    host.setSlide("P-0", 3);
    host.setActivePlaylist("L", "Sonntag", "Lied 0");
    PPBenchLink link(host.port(), false);
    link.run(link.service->pollOnce());
    for (auto _ : state) link.run(link.service->pollOnce());
}
KELVANE_BENCHMARK(ConnectedPollStep)->Unit(benchmark::kMillisecond);

// From the host's status update to the activeSlide event; arg 1: the presentation is read anew.
void StreamUpdateToActiveSlide(benchmark::State& state)
{
    const bool fresh = state.range(0) == 1;
    test::FakeProPresenter host;
    ppBenchPresentations(host, 2, 60);
    host.setSlide("P-0", 0);
    PPBenchLink link(host.port(), true);
    link.run(link.service->pollOnce());
    if (!link.waitForSlide()) {
        state.SkipWithError("no first activeSlide event within 5 s");
        return;
    }
    host.waitForStreams(1);
    std::int64_t index = 0;
    int presentation = 0;
    for (auto _ : state) {
        index = (index + 1) % 60;
        if (fresh) presentation = 1 - presentation;
        const auto start = std::chrono::steady_clock::now();
        host.setSlide("P-" + std::to_string(presentation), index);
        if (!link.waitForSlide()) {
            state.SkipWithError("no activeSlide event within 5 s");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    link.run(link.service->stop());
}
KELVANE_BENCHMARK(StreamUpdateToActiveSlide)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void ContextBuildTenPlaylists(benchmark::State& state)
{
    test::FakeProPresenter host;
    // 10 playlists of 3 presentations of 10 slides: 300 text slides.
    ppBenchPresentations(host, 30, 10);
    std::string entries;
    for (int k = 0; k < 10; ++k) {
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 0; i < 3; ++i) items.emplace_back("P-" + std::to_string(k * 3 + i), "Lied");
        host.addPlaylist("L-" + std::to_string(k), "Liste " + std::to_string(k), items);
        entries += std::string(k ? "," : "") + R"({"name":"Liste )" + std::to_string(k) + R"(","scene":"lied"})";
    }
    const auto mapping = std::filesystem::temp_directory_path() / "pp-bench-mapping.json";
    std::ofstream(mapping) << R"({"entries":[)" + entries + "]}";
    PPBenchLink link(host.port(), false);
    std::int64_t slides = 0;
    for (auto _ : state) {
        const auto before = host.requests().size();
        auto context = link.run(link.service->refreshContext(std::nullopt));
        slides = context.slideCount();
        state.counters["requests"] = static_cast<double>(host.requests().size() - before);
    }
    state.counters["slides"] = static_cast<double>(slides);
    std::filesystem::remove(mapping);
}
KELVANE_BENCHMARK(ContextBuildTenPlaylists)->Unit(benchmark::kMillisecond)->Iterations(5);

void TesseractOnAThumbnail(benchmark::State& state)
{
    std::ifstream in(std::string(KELVANE_BENCH_SLIDES) + (state.range(0) == 1000 ? "/lied-1000.png" : "/lied-400.png"),
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string picture = bytes.str();
    (void)SlideOCR::recognizeHere(picture, SlideOCR::defaultLanguages());
    for (auto _ : state) benchmark::DoNotOptimize(SlideOCR::recognizeHere(picture, SlideOCR::defaultLanguages()));
}
KELVANE_BENCHMARK(TesseractOnAThumbnail)->Arg(1000)->Arg(400)->Unit(benchmark::kMillisecond);

SlideContext ppBenchContext()
{
    SlideContext c;
    for (int k = 0; k < 10; ++k) {
        ContextPlaylist playlist{"L" + std::to_string(k), "Liste " + std::to_string(k), {}};
        for (int p = 0; p < 3; ++p) {
            ContextPresentation presentation{"P", "Lied", {}};
            for (int s = 0; s < 10; ++s)
                presentation.slides.push_back({s,
                                               "Großer Gott, wir loben dich " + std::to_string(k * 30 + p * 10 + s) +
                                                   "\nHerr, wir preisen deine Stärke",
                                               SlideTextSource::api,
                                               1.0,
                                               {}});
            playlist.presentations.push_back(std::move(presentation));
        }
        c.playlists.push_back(std::move(playlist));
    }
    return c;
}

void PromptContextOfThreeHundredSlides(benchmark::State& state)
{
    const auto c = ppBenchContext();
    for (auto _ : state) benchmark::DoNotOptimize(c.promptContext(std::string("Liste 4"), 3000));
}
KELVANE_BENCHMARK(PromptContextOfThreeHundredSlides)->Unit(benchmark::kMillisecond);

void RecognitionHintsOfThreeHundredSlides(benchmark::State& state)
{
    const auto c = ppBenchContext();
    for (auto _ : state) benchmark::DoNotOptimize(c.recognitionHints());
}
KELVANE_BENCHMARK(RecognitionHintsOfThreeHundredSlides)->Unit(benchmark::kMillisecond);

} // namespace
