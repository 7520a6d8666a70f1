// The QR page's cost on the GUI thread: drawing the whole page after the address changed (the
// code, its text, the notice's preview; software Qt Quick, offscreen), painting the code and the
// preview alone, and writing the poster's one-page PDF. Goals: at most 50 ms to draw the page,
// at most 300 ms for the PDF.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickView>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/demo/DemoEngine.hpp"
#include "app/model/AppModel.hpp"
#include "app/qr/QRCodePageModel.hpp"
#include "app/qr/QRDrawing.hpp"
#include "app/qr/QRPoster.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/support/PageView.hpp"

namespace {

using namespace kelvane;

// Three benchmarks time QR output at different depths: the loaded QML page over a demonstration
// engine, the two drawings straight into images, and the poster as a PDF. Each first calls
// qrGuiDa, which sees to it that the process has a GUI application. The page benchmark alone
// builds a QRBenchScene, whose background thread runs the engine's io_context while the page is
// drawn on the calling thread. Successive iterations use a different address, so the work is not
// repeated on identical input.
bool qrGuiDa(benchmark::State& state)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
    // static like the application itself.
    static int argc = 1;
    static char name[] = "app_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // Qt reads the platform while the application is constructed, so the variables must be set
        // before that; values given from outside win.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
        static QApplication instance(argc, argv);
        return true;
    }
    // Reached when a QCoreApplication without GUI already exists: Qt allows one application object
    // per process, so no second one can be added.
    state.SkipWithError("keine GUI-Anwendung");
    return false;
}

// Member order matters: the thread starts in its initializer and uses io at once, and work must
// already exist by then, or run() could return for lack of work.
struct QRBenchScene {
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    std::unique_ptr<AppModel> model;

    QRBenchScene()
    {
        AppModelSetup s;
        DemoEngine::Options options;
        options.ticker = false;
        s.engine = DemoEngine::create(io.get_executor(), options);
        s.executor = io.get_executor();
        s.arguments = {"--no-start"};
        s.localIPv4Address = [] { return std::optional<std::string>("192.168.7.20"); };
        s.serviceSet = [](const std::string&) { return true; };
        s.kanzelfunk = false;
        s.pathWatch = [](std::function<void()>) { return std::unique_ptr<PathWatch>(); };
        model = std::make_unique<AppModel>(std::move(s));
    }
    ~QRBenchScene()
    {
        // The model goes while the engine's thread still runs. stop() then ends run() without
        // waiting for pending handlers, and join() must follow because destroying a joinable
        // std::thread terminates the program.
        model.reset();
        work.reset();
        io.stop();
        thread.join();
    }
};

void BM_QRPageDraw(benchmark::State& state)
{
    if (!qrGuiDa(state)) return;
    // Declared before the view so that the view and its QML engine, which are handed a raw pointer
    // to the model, are destroyed first.
    QRBenchScene scene;
    QQuickView view;
    prepareQmlEngine(*view.engine(), {scene.model.get(), nullptr, nullptr, nullptr});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, 760);
    view.setSource(qmlModuleURL("pages/QrPage.qml"));
    if (view.status() != QQuickView::Ready) {
        state.SkipWithError("Seite lädt nicht");
        return;
    }
    view.show();
    QCoreApplication::processEvents();
    auto* pageModel = apptest::singleton<QRCodePageModel>(*view.engine(), "QRCodePageModel");
    int i = 0;
    for (auto _ : state) {
        // A new address each time, so the code, its text and the preview are drawn anew.
        pageModel->setAccountLink("https://konto.kelvanelive.invalid/hoeren/" + std::to_string(i++));
        QCoreApplication::processEvents();
        // grabWindow() renders the window and returns the picture, so the iteration covers real
        // drawing and not just a scheduled repaint.
        benchmark::DoNotOptimize(view.grabWindow());
    }
}
BENCHMARK(BM_QRPageDraw)->Unit(benchmark::kMillisecond);

void BM_QRCodeAndPreviewPaint(benchmark::State& state)
{
    if (!qrGuiDa(state)) return;
    QImage code(272, 272, QImage::Format_ARGB32_Premultiplied);
    QImage preview(179, 253, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        // The port runs from 8000 to 8999 and then starts again (i = 1000 gives 8000), so the
        // address always has 24 characters.
        const std::string url = "http://192.168.7.20:" + std::to_string(8000 + i++ % 1000);
        code.fill(Qt::white);
        QPainter p(&code);
        QRDrawing::draw(p, QRDrawing::matrix(url), QRectF(0, 0, 272, 272));
        p.end();
        preview.fill(Qt::white);
        QPainter v(&preview);
        // At 0.3 the 179 x 253 pixels show about 597 x 843 units of the poster's own coordinates.
        v.scale(0.3, 0.3);
        QRPoster{url, "Gemeinde-Gast", false}.draw(v);
        v.end();
        benchmark::DoNotOptimize(code.constBits());
    }
}
BENCHMARK(BM_QRCodeAndPreviewPaint)->Unit(benchmark::kMillisecond);

void BM_PosterPDF(benchmark::State& state)
{
    if (!qrGuiDa(state)) return;
    std::size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        auto pdf = QRPoster{"http://192.168.7.20:" + std::to_string(8000 + i++ % 1000), "Gemeinde-Gast", false}.pdf();
        if (!pdf) {
            state.SkipWithError("kein PDF");
            return;
        }
        // Overwritten each time: the counter reports the size of the last PDF, not a sum or mean.
        bytes = static_cast<std::size_t>(pdf->size());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PosterPDF)->Unit(benchmark::kMillisecond);

} // namespace
