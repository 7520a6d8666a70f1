// The GUI thread's cost of one status snapshot (once a second) and one statistics sample
// (every 2 s) with 11 languages, the live and status pages' models attached as on screen.
// Goal: at most 2 ms each.

#include <QApplication>
#include <QCoreApplication>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/demo/DemoEngine.hpp"
#include "app/model/AppModel.hpp"
#include "app/status/LivePageModel.hpp"
#include "app/status/StatusPageModel.hpp"

namespace {

using namespace kelvane;

// Owns a demo engine's event loop on its own thread, and the models on the calling thread. Members
// are initialised in the order declared: the thread uses io and needs the work guard in place
// first, or run() could return at once for lack of work.
struct PagesBench {
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<LivePageModel> live;
    std::unique_ptr<StatusPageModel> status;

    PagesBench()
    {
        AppModelSetup s;
        DemoEngine::Options options;
        // Without the ticker the benchmarks supply the status themselves.
        options.ticker = false;
        s.engine = DemoEngine::create(io.get_executor(), options);
        s.executor = io.get_executor();
        s.arguments = {"--no-start"};
        // Each call moves the counters on by the same step, with the first value a quarter of the
        // second, so every sample sees a steady change instead of the machine's real load.
        s.readStats = [] {
            static std::int64_t t = 0;
            t += 2'000'000'000;
            return SystemStats::Reading{t / 4, t, 300.0, 4000.0};
        };
        s.localIPv4Address = [] { return std::optional<std::string>("192.168.7.20"); };
        s.serviceSet = [](const std::string&) { return true; };
        s.kanzelfunk = false;
        s.pathWatch = [](std::function<void()>) { return std::unique_ptr<PathWatch>(); };
        // The setup is moved from here and must not be used afterwards. Both page models are built
        // on a reference to this model, so it comes first.
        model = std::make_unique<AppModel>(std::move(s));
        live = std::make_unique<LivePageModel>(*model);
        StatusPageSetup page;
        page.installedVoices = [] { return std::vector<InstalledSystemVoice>{}; };
        page.fallbackRecognizer = [](const SourceLanguage&) { return std::optional<std::string>(); };
        page.languageName = [](const std::string& code) { return code; };
        status = std::make_unique<StatusPageModel>(*model, page);
    }
    ~PagesBench()
    {
        // The pages go before the model they refer to. Then the loop is stopped and its thread
        // joined, since destroying a joinable thread ends the program.
        status.reset();
        live.reset();
        model.reset();
        work.reset();
        io.stop();
        thread.join();
    }

    // Builds a status that depends only on second, so successive ones differ and the pages have
    // changes to take in.
    static SessionInfo snapshot(int second)
    {
        SessionInfo s;
        s.live = true;
        s.scene = Scene::sermon;
        const char* codes[] = {"de", "en", "uk", "ru", "ar", "fa", "es", "fr", "pl", "tr", "ro"};
        std::vector<LaneStatus> lanes;
        for (int i = 0; i < 11; ++i) {
            // The first count moves between 3 and 6 as second advances; the other stays at i % 3.
            LanguageStatus l(codes[i], std::string("Sprache ") + codes[i], false, true, true, 3 + (second + i) % 4,
                             i % 3, std::nullopt, std::nullopt, "Stimme");
            l.voiceRunning = i % 2 == 0;
            // Languages 1, 5 and 9 count down, from 120 at second 0 to 61 at second 59.
            if (i % 4 == 1) l.textStopIn = 120.0 - second;
            if (i % 2 == 0) {
                LaneStatus lane;
                lane.code = codes[i];
                lane.name = l.name;
                lane.voice = "Stimme";
                // Lanes exist for the six even indexes; 0, 4 and 8 are paid, which agrees with the
                // three paid languages in the credits below.
                lane.paid = i % 4 == 0;
                lane.ready = true;
                lane.backlog = 0.1 * (second % 10);
                lane.listeners = i % 3;
                lanes.push_back(lane);
            }
            s.languages.push_back(l);
        }
        s.lanes = lanes;
        ElevenCreditsStatus credits;
        credits.known = true;
        credits.left = 50000 - second * 10;
        credits.paidLanguages = 3;
        credits.creditsPerMinute = 120.5;
        // At second 0 this is 50000 / 120.5, about 415 minutes.
        credits.minutesLeft = credits.left / 120.5;
        s.elevenCredits = credits;
        return s;
    }
};

// The program's application, made in main (AppBenchMain.cpp).
QCoreApplication& app() { return *QCoreApplication::instance(); }

void BM_StatusSnapshot11Languages(benchmark::State& state)
{
    app();
    PagesBench scene;
    std::vector<SessionInfo> snapshots;
    // Built before the loop, so only applying them is timed. The index wraps after 60, where the
    // values jump back to those of second 0.
    for (int i = 0; i < 60; ++i) snapshots.push_back(PagesBench::snapshot(i));
    std::size_t i = 0;
    for (auto _ : state) {
        scene.model->applyStatus(snapshots[i++ % snapshots.size()]);
        // Work that applying a status leaves in the event queue is run here, and so counts towards
        // its cost.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StatusSnapshot11Languages)->Unit(benchmark::kMicrosecond);

void BM_StatisticsSample(benchmark::State& state)
{
    app();
    PagesBench scene;
    // Gives the models a full status first, so the samples are not taken on empty pages.
    scene.model->applyStatus(PagesBench::snapshot(0));
    for (auto _ : state) scene.model->sampleStats();
}
BENCHMARK(BM_StatisticsSample)->Unit(benchmark::kMicrosecond);

} // namespace
