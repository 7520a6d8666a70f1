// The desktop models' benchmarks, with the application made and ended in main. A static
// application object is destroyed among the exit handlers, after the cleanup of Qt Quick
// Controls' theme, and the program crashed at its very end once a benchmark had shown a page.

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // A GUI application on the offscreen platform, since the QR page's benchmarks paint.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
