// Online sending against the tests' fake platform on loopback (plain ws, the fake on a thread of
// its own): the CPU the live link costs this side per second of sent audio, the time from a
// sentence the platform sends to the model holding it, and the reconnect after a drop measured
// against the model's first wait of 2 s. The model runs on the benchmark's thread, which runs its
// io_context; "kernAnteil" is that thread's CPU time per second of audio (1 = one core).

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <time.h>

#include "core/platform_client/PlatformMessages.hpp"
#include "core/platform_client/PlatformModel.hpp"
#include "fakes/FakePlatform.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

double onlineThreadCPU()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct OnlineRig {
    OnlineRig() : platform(kelvane::test::FakePlatform::Options{.tls = false}), strand(asio::make_strand(io))
    {
        platform.setAnswer("start", R"({"type":"status","zustand":"laeuft"})");
        kelvane::PlatformModelOptions o;
        o.basis = [this] { return boost::urls::url(platform.url("/")); };
        const std::string token = platform.access();
        o.access = [token] { return std::optional<std::string>(token); };
        model = kelvane::PlatformModel::create(strand, std::move(o));
        bool launched = false;
        asio::co_spawn(io, model->launch(), [&](std::exception_ptr) { launched = true; });
        runUntil([&] { return launched && model->phase().art == kelvane::PlatformModel::Phase::Kind::running; });
    }
    ~OnlineRig()
    {
        model->shutDown();
        io.restart();
        io.run_for(20ms);
    }
    template <class P> bool runUntil(P pred, std::chrono::milliseconds limit = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            io.restart();
            io.run_for(100us);
        }
        return true;
    }

    kelvane::test::FakePlatform platform;
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand;
    kelvane::PlatformModelPtr model;
};

// One second of 48 kHz input in 10 ms chunks through the session's tap, until the fake has its
// ten blocks. Here the model's io_context runs on a thread of its own, as in the program, and the
// benchmark's thread calls the tap as the session's audio does; the CPU counted is the tap's and
// that thread's, never the fake's.
void BM_OnlineLinkSecondOfAudio(benchmark::State& state)
{
    OnlineRig rig;
    std::vector<std::int16_t> chunk(480);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 200 * static_cast<double>(i) / 48000));
    if (!rig.runUntil([&] { return rig.model->audioBuffer()->connected(); })) {
        state.SkipWithError("kein Link");
        return;
    }
    auto guard = asio::make_work_guard(rig.io);
    rig.io.restart();
    std::thread ioThread([&] { rig.io.run(); });
    clockid_t ioClock{};
    pthread_getcpuclockid(ioThread.native_handle(), &ioClock);
    const auto ioCPU = [&] {
        timespec t{};
        clock_gettime(ioClock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    std::size_t expected = rig.platform.senderBlocks().size();
    double cpu = 0;
    for (auto _ : state) {
        const double before = onlineThreadCPU() + ioCPU();
        for (int c = 0; c < 100; ++c) rig.model->audioBuffer()->push(chunk, 48000);
        expected += 10;
        if (!rig.platform.waitOnBlocks(expected, 10s)) state.SkipWithError("Blöcke fehlen");
        cpu += onlineThreadCPU() + ioCPU() - before;
    }
    guard.reset();
    rig.io.stop();
    ioThread.join();
    state.counters["kernAnteil"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OnlineLinkSecondOfAudio)->UseRealTime()->Unit(benchmark::kMillisecond);

// A sentence of the platform on the sender link until the model holds it.
void BM_OnlineSentenceUntilModel(benchmark::State& state)
{
    OnlineRig rig;
    int n = 0;
    for (auto _ : state) {
        const std::string text = "Satz " + std::to_string(++n);
        rig.platform.send(R"({"type":"satz","sprache":"de","text":")" + text + R"("})");
        rig.runUntil([&] {
            const auto& s = rig.model->lastSentences();
            return !s.empty() && s.back().text == text;
        });
    }
}
BENCHMARK(BM_OnlineSentenceUntilModel)->UseRealTime()->Unit(benchmark::kMillisecond);

// The platform drops the link; the model waits its first 2 s and is greeted on a new link.
void BM_OnlineWiederverbindung(benchmark::State& state)
{
    OnlineRig rig;
    for (auto _ : state) {
        const auto requestsBefore = rig.platform.requests().size();
        rig.platform.senderDisconnect();
        rig.runUntil([&] { return rig.model->attempts() == 1; });
        rig.runUntil([&] { return rig.model->attempts() == 0 && rig.platform.requests().size() > requestsBefore; },
                     10s);
    }
}
BENCHMARK(BM_OnlineWiederverbindung)->UseRealTime()->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
