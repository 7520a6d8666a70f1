// The speaker cards page with 50 cards, each with a photo, over the program's own engine (a data
// folder of its own): how long the page takes from being shown until every tile and photo is
// on screen (goal: 200 ms), and the frame times while the page scrolls from top to bottom and
// back (goal: no frame over 16.7 ms, one display refresh at 60 Hz). Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb), Qt Quick's software renderer.

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/UserDefaults.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/EngineFactory.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/speakers/SpeakerCardsPageModel.hpp"
#include "app/support/PageView.hpp"
#include "core/util/JSON.hpp"
#include "server/photo/PhotoCodec.hpp"

namespace {

using namespace kelvane;
namespace asio = boost::asio;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Two benchmarks drive the real speaker cards page over one shared engine that bench() fills with
// cards and photos on first use. Two background threads run the engine's io_context, while the
// view, its models and the event loop stay on the main thread. Both build a fresh AppModel, show
// the page with pageShow and pump events through wait until the photos have arrived. The first
// times this loading, the second then moves the page step by step and times single frames. Both
// report times they measure themselves, so main must create the GUI application before running
// them.
constexpr int cardsCount = 50;

// A portrait-sized picture of one colour per card, as a camera might hand it in.
std::string cardsPicture(int i)
{
    // The channels stay within a byte for 50 cards: at i = 49 red is 236 and blue 53, and green
    // reaches 174 in the last corner. From i = 54 red would wrap around (40 + 216 = 256).
    RGBImage picture(1200, 900);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = picture.row(y);
        for (int x = 0; x < picture.width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(40 + i * 4);
            row[x * 3 + 1] = static_cast<std::uint8_t>((x + y) / 12);
            row[x * 3 + 2] = static_cast<std::uint8_t>(200 - i * 3);
        }
    }
    return encodePNG(picture).value_or("");
}

// Owns the data folder, the runtime threads and the engine for the whole process. io and work are
// declared above the threads because these call io.run() as soon as they are initialized. The
// process id in the folder's name keeps runs at the same time apart.
struct SpeakerCardsBench {
    fs::path data = fs::temp_directory_path() / ("karten-bench-" + std::to_string(::getpid()));
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    // Two threads, as the window runs its engine.
    std::thread thread{[this] { io.run(); }};
    std::thread thread2{[this] { io.run(); }};
    AppEnginePtr engine;

    SpeakerCardsBench()
    {
        fs::create_directories(data);
        const std::vector<std::string> args{"--data-dir", data.string()};
        engine = makeEngine(args, io.get_executor(), std::make_shared<MemoryDefaults>()).engine;
        for (int i = 0; i < cardsCount; ++i) {
            const std::string name = "Sprecher " + std::to_string(i + 1);
            // get() blocks this thread until the coroutine has finished on one of the io threads,
            // so the constructor must not run on those threads.
            auto saved = asio::co_spawn(io, engine->speakerEngine().speakerSave(json::dump(JSON{{"name", name}})),
                                        asio::use_future)
                             .get();
            const JSON doc = JSON::parse(saved.data.value_or("{}"));
            // The answer holds the whole list and the new card is taken to be its last entry, so
            // the saves must run one after another.
            const std::string id = doc["profiles"].back()["id"];
            asio::co_spawn(io, engine->speakerEngine().speakerPhoto(id, cardsPicture(i)), asio::use_future).get();
        }
    }
    ~SpeakerCardsBench()
    {
        // The engine is released while its threads still run. The folder is removed after both
        // joins, when no io thread can still be writing to it, and with an error_code so that the
        // destructor does not throw.
        engine.reset();
        work.reset();
        io.stop();
        thread.join();
        thread2.join();
        std::error_code ignored;
        fs::remove_all(data, ignored);
    }

    // Each model gets empty defaults of its own, so settings from one run do not carry over to the
    // next, while the engine and its cards are shared.
    std::unique_ptr<AppModel> makeModel()
    {
        AppModelSetup s;
        s.engine = engine;
        s.executor = io.get_executor();
        s.arguments = {"--no-start"};
        s.defaults = std::make_shared<MemoryDefaults>();
        s.kanzelfunk = false;
        s.localIPv4Address = [] { return std::optional<std::string>("127.0.0.1"); };
        s.pathWatch = [](std::function<void()>) { return std::unique_ptr<PathWatch>(); };
        return std::make_unique<AppModel>(std::move(s));
    }
};

// The first call pays for saving all cards and photos, so callers fetch the reference before their
// timed loop. The static object is destroyed after main has returned.
SpeakerCardsBench& bench()
{
    static SpeakerCardsBench b;
    return b;
}

// Processes events on the calling thread until done() holds or 20 s have passed. It does not say
// which of the two ended it, so a caller that cares must check its condition again.
template <class F> void wait(F done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done() && Clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The view's engine receives plain pointers to both arguments, so they must outlive the returned
// view. The engine is prepared before setSource because loading the page already resolves what it
// provides.
std::unique_ptr<QQuickView> pageShow(AppModel& model, Navigation& navigation)
{
    auto view = std::make_unique<QQuickView>();
    prepareQmlEngine(*view->engine(), {&model, &navigation, nullptr, nullptr});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(900, 800);
    view->setSource(qmlModuleURL("pages/SpeakerCardsPage.qml"));
    view->show();
    return view;
}

void BM_CardsSeite50WithPhotosLaden(benchmark::State& state)
{
    auto& b = bench();
    for (auto _ : state) {
        auto model = b.makeModel();
        // The clock starts after the model is built: the time covers Navigation, creating the
        // view, loading the page and the photos.
        const auto start = Clock::now();
        Navigation navigation(model.get(), {}, false);
        auto view = pageShow(*model, navigation);
        auto* pageModel = apptest::singleton<SpeakerCardsPageModel>(*view->engine(), "SpeakerCardsPageModel");
        bool drawn = false;
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, [&] {
            // A frame counts only if all photos were there when it was swapped; earlier frames
            // show an incomplete page.
            if (pageModel->photos().size() == cardsCount) drawn = true;
        });
        wait([&] {
            // Asks for another frame once the photos are complete. If the last photo triggered no
            // repaint, no swap would follow and the wait would run to its deadline.
            if (pageModel->photos().size() == cardsCount && !drawn) view->update();
            return drawn;
        });
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!drawn) state.SkipWithError("die Seite zeigte nicht alle Fotos");
        state.SetIterationTime(ms / 1000.0);
        state.counters["karten"] = static_cast<double>(pageModel->cards().size());
        // The view goes before the model it points to, and while the variables captured by its
        // frameSwapped handler still exist.
        view.reset();
        model.reset();
    }
}
BENCHMARK(BM_CardsSeite50WithPhotosLaden)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SpeakerCardsPage50Scroll(benchmark::State& state)
{
    auto& b = bench();
    auto model = b.makeModel();
    Navigation navigation(model.get(), {}, false);
    auto view = pageShow(*model, navigation);
    auto* pageModel = apptest::singleton<SpeakerCardsPageModel>(*view->engine(), "SpeakerCardsPageModel");
    // Loading is finished first so that arriving photos do not add to the frames measured below.
    wait([&] { return pageModel->photos().size() == cardsCount; });
    auto* scroller = view->rootObject()->findChild<QQuickItem*>("kartenScroller");
    QQuickItem* flick = scroller ? scroller->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!flick) {
        state.SkipWithError("keine Bildlaufleiste");
        return;
    }
    Clock::time_point frameStart;
    std::vector<double> frames;
    // The direct connections run the handlers at the moment of the signal, not later from a queue.
    // A frame's time spans synchronizing, rendering and swapping; binding updates caused by
    // setting contentY fall before it.
    QObject::connect(
        view.get(), &QQuickWindow::beforeSynchronizing, view.get(), [&] { frameStart = Clock::now(); },
        Qt::DirectConnection);
    QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, view.get(),
        [&] { frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count()); },
        Qt::DirectConnection);
    // The picture of the page as it was scrolled, for a look (KELVANE_SCREENSHOTS).
    if (qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS"))
        view->grabWindow().save(qEnvironmentVariable("KELVANE_SCREENSHOTS") + "/karten-50.png");
    for (auto _ : state) {
        // Drops frames recorded before this run, such as those from loading.
        frames.clear();
        const double scrollHeight = flick->property("contentHeight").toDouble() - flick->height();
        std::vector<double> paths;
        // The way up starts at the exact bottom, even if 24 does not divide the height. With 1210
        // px, down is 0 to 1200 and up is 1210 to 10, 51 steps each. If everything fits into the
        // view, the height is zero or negative; below zero there are no steps.
        for (double y = 0; y <= scrollHeight; y += 24) paths.push_back(y);
        for (double y = scrollHeight; y >= 0; y -= 24) paths.push_back(y);
        for (double y : paths) {
            // Each position waits for a new frame before the next is set, otherwise several steps
            // could merge into one. The update() call requests a frame even where the position
            // does not change, as at the turn.
            const std::size_t before = frames.size();
            flick->setProperty("contentY", y);
            view->update();
            wait([&] { return frames.size() > before; });
        }
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        const double longest = sorted.empty() ? 0 : sorted.back();
        // Integer index into the sorted times: 102 frames give 96, the 97th smallest. It stays
        // below the size for any count above zero.
        const double p95 = sorted.empty() ? 0 : sorted[sorted.size() * 95 / 100];
        // The benchmark's reported time is thus the longest single frame, in seconds as
        // SetIterationTime expects, not the length of the scroll.
        state.SetIterationTime(longest / 1000.0);
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["scroll_px"] = scrollHeight;
        state.counters["longest_frame_ms"] = longest;
        state.counters["p95_frame_ms"] = p95;
        state.counters["frames_over_16_7ms"] =
            static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 1000.0 / 60; }));
    }
}
BENCHMARK(BM_SpeakerCardsPage50Scroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // Unlike the two defaults above, these are set whatever the environment says, and before
    // bench() creates the engine.
    qputenv("KELVANELIVE_NO_BONJOUR", "1");
    qputenv("KELVANELIVE_NO_DISK_LOG", "1");
    qputenv("KELVANELIVE_NO_KEYCHAIN", "1");
    // Qt removes its own options from argc and argv here, before the benchmark library parses the
    // rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
