// The window's CPU while a service runs: the whole desktop window (DesktopShell, as the program
// builds it) over the demonstration engine, a live session, the input level fed 30 times a
// second and the lane levels 10 times, on the status page and on the live page, for 10 s after
// 3 s to settle. Goal: under 5 % of one core under Xvfb with the renderer the program chooses
// itself; on a church's computer the other cores belong to the recognizer.
//
// Each run is a child process of this program on an Xvfb of its own (Qt Quick's renderer is
// chosen once per process): "auto" leaves the choice to the program as it starts (software
// where the OpenGL is llvmpipe, as under Xvfb), "opengl" forces Qt Quick's OpenGL path
// (QSG_RHI_BACKEND=opengl), the window as it was drawn before the program chose. "hidden" hides
// the window after the settling time, as closing it to the tray does: nothing is to be drawn.
// Figures: the program's share of a core (`cpu_share`), the X server's (`xvfb_share`, no
// target), frames per second and whether the window drew in software. KELVANE_SCREENSHOTS: a
// picture of each window after settling, for a look.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <spawn.h>

#include "app/UserDefaults.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/DesktopApp.hpp"
#include "app/shell/QuickRenderer.hpp"
#include "engine/diagnostics/SystemStats.hpp"

extern char** environ;

namespace {

using namespace kelvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double settleSeconds = 3;
constexpr double measureSeconds = 10;

// utime + stime of a process in seconds, all its threads.
std::optional<double> processCPU(pid_t pid)
{
    const auto fields = SystemStats::processStatFields(pid);
    // The list starts at field 3: utime is field 14, stime 15.
    if (!fields || fields->size() < 13) return std::nullopt;
    return (std::stod((*fields)[11]) + std::stod((*fields)[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The child: the window on one page, measured; prints one line of figures and ends.
int measure(int argc, char** argv, const std::string& page, bool hidden)
{
    QApplication app(argc, argv);
    chooseQuickRenderer();
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    std::thread engineThread([&] { io.run(); });
    std::thread helperThread([&] { io.run(); });
    auto defaults = std::make_shared<MemoryDefaults>();
    auto desktop = std::make_unique<DesktopShell>(
        std::vector<std::string>{"--demo", "--no-start", "--ohne-einrichtung", "--page", page}, io.get_executor(),
        defaults, "de");
    if (!desktop->load()) {
        std::printf("fenster_bench: das Fenster lädt nicht\n");
        std::_Exit(1);
    }
    QQuickWindow* window = desktop->mainWindow();
    AppModel& model = desktop->model();
    model.startSession();

    // Levels as a speaking voice gives them: the input meter at the engine's 30 Hz, the lanes at
    // their meter step of 0.1 s.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> level(0.05, 0.9);
    QTimer input;
    QObject::connect(&input, &QTimer::timeout, [&] { model.handleEvent(PipelineEvent::InputLevel{level(random)}); });
    input.start(33);
    QTimer lanes;
    QObject::connect(&lanes, &QTimer::timeout, [&] {
        PipelineEvent::LaneLevels levels;
        for (const auto& l : model.status().languages)
            if (l.code != "de") levels.value.push_back(LaneLevel{l.code, level(random), 0, 0, 0, 0, 0});
        model.handleEvent(levels);
    });
    lanes.start(100);

    std::atomic<int> frames{0};
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; }, Qt::DirectConnection);

    const pid_t server = static_cast<pid_t>(std::atoi(qgetenv("KELVANE_BENCH_XVFB_PID").constData()));
    double cpu0 = 0, xvfb0 = 0;
    int frames0 = 0;
    Clock::time_point start;
    QTimer::singleShot(static_cast<int>(settleSeconds * 1000), [&] {
        if (qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS")) {
            const QString name = QString("fenster-%1-%2.png")
                                     .arg(QString::fromStdString(page), qEnvironmentVariable("KELVANE_BENCH_RENDERER"));
            window->grabWindow().save(qEnvironmentVariable("KELVANE_SCREENSHOTS") + "/" + name);
        }
        if (hidden) window->hide();
        cpu0 = processCPU(::getpid()).value_or(0);
        xvfb0 = server > 0 ? processCPU(server).value_or(0) : 0;
        frames0 = frames;
        start = Clock::now();
        QTimer::singleShot(static_cast<int>(measureSeconds * 1000), [&] {
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = processCPU(::getpid()).value_or(0) - cpu0;
            const double xvfbCPU = server > 0 ? processCPU(server).value_or(0) - xvfb0 : 0;
            const bool software = window->rendererInterface() &&
                                  window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
            std::printf("fenster_bench: sekunden=%.3f cpu=%.3f xvfb=%.3f bilder=%d software=%d\n", seconds, cpu,
                        xvfbCPU, frames - frames0, software ? 1 : 0);
            std::fflush(stdout);
            // The figures are out; the engine's threads need no orderly end.
            std::_Exit(0);
        });
    });
    return app.exec();
}

// An X server of this benchmark's own, on a display it picks itself.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    std::string error;

    Xvfb()
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            error = "keine Pipe";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid = -1;
            ::close(fds[0]);
            error = "Xvfb lässt sich nicht starten (apt-get install xvfb)";
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty())
            error = "Xvfb nannte keinen Bildschirm";
        else
            display = ":" + number;
    }
    ~Xvfb()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

Xvfb& xvfb()
{
    static Xvfb x;
    return x;
}

struct Figures {
    double seconds = 0, cpu = 0, xvfb = 0;
    int frames = 0, software = 0;
};

// Runs this program as the measuring child with `renderer`'s switches; the child's line, or why not.
std::optional<Figures> runChild(const std::string& page, const std::string& renderer, bool hidden, std::string& why)
{
    auto& x = xvfb();
    if (!x.error.empty()) {
        why = x.error;
        return std::nullopt;
    }
    const fs::path home = fs::temp_directory_path() / ("fenster-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    // This environment without what the child is given anew.
    auto replaced = [](const std::string& entry) {
        for (const char* name :
             {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "QT_QUICK_BACKEND=", "QMLSCENE_DEVICE=",
              "QSG_RHI_BACKEND=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME="})
            if (entry.rfind(name, 0) == 0) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    env.push_back("DISPLAY=" + x.display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("KELVANE_BENCH_XVFB_PID=" + std::to_string(x.pid));
    env.push_back("KELVANE_BENCH_RENDERER=" + renderer);
    env.push_back("KELVANELIVE_NO_BONJOUR=1");
    env.push_back("KELVANELIVE_NO_DISK_LOG=1");
    env.push_back("KELVANELIVE_NO_KEYCHAIN=1");
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.push_back(std::string(folder) + "=" + (home / folder).string());
    if (renderer == "opengl") env.push_back("QSG_RHI_BACKEND=opengl");
    if (renderer == "software") env.push_back("QT_QUICK_BACKEND=software");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{"fenster_bench", "--messen", page};
    if (hidden) args.push_back("--versteckt");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) {
        why = "keine Pipe";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        why = "das Messprogramm startet nicht";
        return std::nullopt;
    }
    // Settling, measuring and the window's start, with room for a loaded machine.
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    std::string text;
    char buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (Clock::now() >= deadline) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::error_code ignored;
    fs::remove_all(home, ignored);

    Figures f;
    const auto line = text.find("fenster_bench: sekunden=");
    if (line == std::string::npos ||
        std::sscanf(text.c_str() + line, "fenster_bench: sekunden=%lf cpu=%lf xvfb=%lf bilder=%d software=%d",
                    &f.seconds, &f.cpu, &f.xvfb, &f.frames, &f.software) != 5) {
        why = "das Messprogramm nannte keine Zahlen: " + text.substr(0, 200);
        return std::nullopt;
    }
    return f;
}

void BM_WindowCPU(benchmark::State& state, const std::string& page, const std::string& renderer, bool hidden)
{
    for (auto _ : state) {
        std::string why;
        const auto f = runChild(page, renderer, hidden, why);
        if (!f) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(f->cpu);
        state.counters["cpu_share"] = f->cpu / f->seconds;
        state.counters["xvfb_share"] = f->xvfb / f->seconds;
        state.counters["frames_per_s"] = f->frames / f->seconds;
        state.counters["software"] = f->software;
    }
}
BENCHMARK_CAPTURE(BM_WindowCPU, status_auto, std::string("status"), std::string("auto"), false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_WindowCPU, status_opengl, std::string("status"), std::string("opengl"), false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_WindowCPU, live_auto, std::string("live"), std::string("auto"), false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_WindowCPU, live_opengl, std::string("live"), std::string("opengl"), false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_WindowCPU, status_hidden, std::string("status"), std::string("auto"), true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--messen") == 0)
        return measure(argc, argv, argv[2], argc >= 4 && std::strcmp(argv[3], "--versteckt") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
