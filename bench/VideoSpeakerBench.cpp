// Speaker by picture: the picture loop's tick on the strand, the NDI frame conversion, the
// JPEG of a picture sent, a face check, and the time from the first picture of a new person
// at the lectern to the confirmed change, with a picture judge that answers after 300 ms and
// pictures every 0.2 s (the real loop, on the wall clock).
//
// Targets: videoTick ≤ 0.5 ms; 1920 × 1080 BGRX → 1024 × 576 ≤ 8 ms; JPEG at 640 px, quality 0.7
// ≤ 5 ms; FaceWatcher.check on 1024 × 576 ≤ 50 ms; a change confirmed ≤ 1.5 s.
// Run: build/bench/bench/kelvane_bench --benchmark_filter=Video --benchmark_repetitions=3

#include <atomic>
#include <chrono>
#include <fstream>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include "SessionBenchSupport.hpp"
#include "core/speakers/FakeVideoSpeaker.hpp"
#include "engine/LiveSessionProbe.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/video_speaker/VideoSpeakerRuntime.hpp"
#include "fakes/ManualClock.hpp"
#include "platform/ndi/NDILib.hpp"
#include "platform/ndi/NDIVideoInput.hpp"
#include "platform/vision/FaceWatcher.hpp"

namespace {

using namespace kelvane;
using test::LiveSessionProbe;
namespace fs = std::filesystem;

std::shared_ptr<const VideoFrame> benchPerson(const VideoTestPattern::Person& p, int w = 1024, int h = 576)
{
    return std::make_shared<const VideoFrame>(*VideoTestPattern::closeUp(w, h, p));
}

// A live session whose pictures come from `showing` and whose judge tells the two drawn
// people apart by the JPEG it is sent.
struct VideoBenchSession {
    fs::path dir = bench::tempFolder();
    boost::asio::io_context io;
    LiveSessionPtr session;
    std::shared_ptr<std::atomic<const VideoFrame*>> showing = std::make_shared<std::atomic<const VideoFrame*>>();
    std::shared_ptr<const VideoFrame> jonas = benchPerson(VideoTestPattern::jonas());
    std::shared_ptr<const VideoFrame> anna = benchPerson(VideoTestPattern::anna());
    std::shared_ptr<FakeVideoSpeaker> judge;
    std::shared_ptr<test::ManualClock> manual;

    VideoBenchSession(double delay, bool manualClock, const std::string& video)
    {
        showing->store(jonas.get());
        auto annaJPEG = std::make_shared<std::string>(*VideoFrameJPEG::encode(*anna, 512, 0.7));
        judge = std::make_shared<FakeVideoSpeaker>(
            delay, [annaJPEG](int, const VideoFrameRequest& r) -> std::optional<VideoVerdict> {
                const bool guest = r.picture == *annaJPEG;
                return VideoVerdict("nah", true, r.current ? (guest ? "neu" : "gleich") : "unklar", guest ? "w" : "m",
                                    0.9);
            });
        {
            std::ofstream(dir / "settings.json") << R"({"soundGate":false,"videoSprecher":)" << video << "}";
        }
        auto config = LiveSessionConfig::forDataDirectory(dir);
        config.audioSource = std::make_shared<bench::SilentSource>();
        config.recognizer = std::make_shared<bench::SilentRecognizer>();
        config.monitorResources = false;
        config.videoSpeakerClient = judge;
        if (manualClock) {
            manual = std::make_shared<test::ManualClock>(1000.0);
            config.clock = manual;
        }
        ClockPtr clock = config.clock;
        auto pictures = showing;
        auto keep = std::vector<std::shared_ptr<const VideoFrame>>{jonas, anna};
        config.videoFrameProvider = [pictures, clock, keep]() -> std::optional<LiveSessionConfig::ProvidedVideoFrame> {
            const VideoFrame* now = pictures->load();
            for (const auto& k : keep)
                if (k.get() == now) return LiveSessionConfig::ProvidedVideoFrame{k, clock->now()};
            return std::nullopt;
        };
        session = LiveSession::create(io.get_executor(), std::move(config));
        bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> { co_await session->start(); });
    }
    ~VideoBenchSession()
    {
        bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
            session->shutdown();
            co_return;
        });
        fs::remove_all(dir);
    }
    VideoSpeakerRuntime& video() { return LiveSessionProbe(session).videoSpeaker().state(); }
    void drain()
    {
        while (video().inflight > 0 || video().faceBusy) {
            if (io.stopped()) io.restart();
            io.run_one_for(std::chrono::milliseconds(10));
        }
    }
};

// A tick that sends a picture: the crop, the arming, the rate and the hand-off to the pools.
void BM_VideoTickSends(benchmark::State& state)
{
    VideoBenchSession b(0, true, R"({"enabled":true,"ndiSource":"CAM","modus":"dauernd","takt":0.2})");
    for (auto _ : state) {
        b.manual->advance(state.range(0) / 100.0);
        bench::runOn(b.io, b.session->strand(), [&]() -> LiveSession::Task<void> {
            const auto start = std::chrono::steady_clock::now();
            LiveSessionProbe(b.session).videoSpeaker().tick();
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            co_return;
        });
        b.drain();
    }
}
// 0.25 s apart: every other tick also starts a face check; 0.5 s: every tick does.
BENCHMARK(BM_VideoTickSends)->Arg(25)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The common tick: a picture, nothing due yet.
void BM_VideoTickWaits(benchmark::State& state)
{
    VideoBenchSession b(0, true, R"({"enabled":true,"ndiSource":"CAM","modus":"dauernd","takt":2.0})");
    b.manual->advance(0.5);
    bench::runOn(b.io, b.session->strand(), [&]() -> LiveSession::Task<void> {
        LiveSessionProbe(b.session).videoSpeaker().tick();
        co_return;
    });
    b.drain();
    bench::runOn(b.io, b.session->strand(), [&]() -> LiveSession::Task<void> {
        for (auto _ : state) LiveSessionProbe(b.session).videoSpeaker().tick();
        co_return;
    });
}
BENCHMARK(BM_VideoTickWaits)->Unit(benchmark::kMicrosecond);

void BM_VideoNDIConvert1080p(benchmark::State& state)
{
    std::vector<std::uint8_t> bgrx(1920 * 1080 * 4);
    for (std::size_t i = 0; i < bgrx.size(); ++i) bgrx[i] = static_cast<std::uint8_t>(i * 31 / 7);
    for (auto _ : state) {
        auto picture =
            NDIVideoInput::convert(bgrx.data(), 1920, 1080, 1920 * 4, ndi::fourCCBGRX, 1024, VideoCrop::full);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_VideoNDIConvert1080p)->Unit(benchmark::kMillisecond);

void BM_VideoJPEG640(benchmark::State& state)
{
    const auto picture = benchPerson(VideoTestPattern::anna());
    for (auto _ : state) {
        auto jpeg = VideoFrameJPEG::encode(*picture, 640, 0.7);
        benchmark::DoNotOptimize(jpeg);
    }
}
BENCHMARK(BM_VideoJPEG640)->Unit(benchmark::kMillisecond);

void BM_VideoFaceWatcherCheck(benchmark::State& state)
{
    const auto jonas = benchPerson(VideoTestPattern::jonas());
    FaceWatcher watcher;
    double t = 0;
    for (auto _ : state) {
        auto result = watcher.check(*jonas, t += 0.5);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_VideoFaceWatcherCheck)->Unit(benchmark::kMillisecond);

// Seconds from the first picture of the guest to the confirmed change, on the real loop.
void BM_VideoChangeConfirmed(benchmark::State& state)
{
    for (auto _ : state) {
        VideoBenchSession b(0.3, false, R"({"enabled":true,"ndiSource":"CAM","modus":"dauernd","takt":0.2})");
        auto run = [&](auto done) {
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done() && std::chrono::steady_clock::now() < guard) {
                if (b.io.stopped()) b.io.restart();
                b.io.run_one_for(std::chrono::milliseconds(5));
            }
        };
        run([&] { return b.video().current.has_value(); });
        const auto start = std::chrono::steady_clock::now();
        b.showing->store(b.anna.get());
        run([&] { return b.video().current && b.video().current->gender == "w"; });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_VideoChangeConfirmed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
