#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "AllocationCounter.hpp"
#include "platform/audio/DeviceInput.hpp"

namespace kelvane {
namespace {

// A device whose real-time callback the benchmark calls itself, as the audio server would.
class BenchCaptureSystem final : public AudioCaptureSystem {
public:
    struct Open final : Capture {
        explicit Open(Format format) : format_(format) {}
        Format format() const override { return format_; }
        Format format_;
    };
    std::vector<AudioDeviceInfo> inputDevices() override { return {{"pult", "Pult", 2}}; }
    std::optional<std::string> defaultInputUID() override { return "pult"; }
    std::unique_ptr<Capture> open(const std::optional<std::string>&, Callbacks c) override
    {
        std::lock_guard lock(mutex);
        callbacks = std::move(c);
        opened.notify_all();
        return std::make_unique<Open>(Format{48000, 2});
    }
    bool waitOpen()
    {
        std::unique_lock lock(mutex);
        return opened.wait_for(lock, std::chrono::seconds(10), [&] { return static_cast<bool>(callbacks.audio); });
    }
    std::mutex mutex;
    std::condition_variable opened;
    Callbacks callbacks;
};

// Counts the chunks that reach the consumer.
struct Consumer {
    explicit Consumer(AsyncStream<AudioChunk> s) : stream(std::move(s))
    {
        boost::asio::co_spawn(
            context,
            [this]() -> boost::asio::awaitable<void> {
                while (auto chunk = co_await stream.next()) {
                    std::lock_guard lock(mutex);
                    ++chunks;
                    changed.notify_all();
                }
            },
            boost::asio::detached);
        thread = std::thread([this] { context.run(); });
    }
    ~Consumer() { thread.join(); }
    // False when `n` chunks have not arrived within the time: samples were dropped or the
    // input's queue stopped delivering.
    bool waitFor(long n, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return chunks >= n; });
    }
    long count()
    {
        std::lock_guard lock(mutex);
        return chunks;
    }
    AsyncStream<AudioChunk> stream;
    boost::asio::io_context context;
    std::mutex mutex;
    std::condition_variable changed;
    long chunks = 0;
    std::thread thread;
};

std::vector<float> stereoBlock(std::size_t frames)
{
    std::vector<float> block(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        block[2 * i] = block[2 * i + 1] = 0.3f * std::sin(static_cast<float>(i) * 0.06f);
    return block;
}

// The real-time callback alone: 10 ms of 48 kHz stereo into the ring and a wake-up.
void BM_DeviceInputCaptureCallback(benchmark::State& state)
{
    auto system = std::make_shared<BenchCaptureSystem>();
    DeviceInputOptions options{system, nullptr, true};
    auto input = DeviceInput::create(std::nullopt, 1, nullptr, options);
    Consumer consumer(input->start());
    if (!system->waitOpen()) {
        state.SkipWithError("the input did not open its device within 10 s");
        input->stop();
        return;
    }
    auto block = stereoBlock(480);
    long allocations = 0;
    for (auto _ : state) {
        long before = bench::threadAllocations();
        system->callbacks.audio(block.data(), 480);
        allocations += bench::threadAllocations() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    input->stop();
}
BENCHMARK(BM_DeviceInputCaptureCallback)->Unit(benchmark::kMicrosecond);

// One second of 48 kHz stereo in 10 ms blocks, through callback, ring, resampler and
// chunking to the consumer: the process's CPU time per iteration is the share of one
// core that a live input costs.
void BM_DeviceInputSecondOfAudio(benchmark::State& state)
{
    auto system = std::make_shared<BenchCaptureSystem>();
    DeviceInputOptions options{system, nullptr, true};
    auto input = DeviceInput::create(std::nullopt, 1, nullptr, options);
    Consumer consumer(input->start());
    if (!system->waitOpen()) {
        state.SkipWithError("the input did not open its device within 10 s");
        input->stop();
        return;
    }
    auto block = stereoBlock(480);
    // The callback is handed over before the input's queue has configured the device; what
    // it gets until then is discarded without counting as dropped. So the input is fed until
    // its first chunk arrives, and the chunks are counted from there.
    const auto primedBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (consumer.count() == 0 && std::chrono::steady_clock::now() < primedBy) {
        system->callbacks.audio(block.data(), 480);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long first = consumer.count();
    if (first == 0) {
        state.SkipWithError("no chunk from the input within 10 s of feeding it");
        input->stop();
        return;
    }
    // 48 000 frames a second become ten chunks; the resampler holds back a few frames, so
    // the last chunk of what was fed may still be pending.
    long fedBlocks = 0;
    auto chunksFor = [first](long blocks) { return first + blocks * 480 / 4800; };
    std::string missing;
    for (auto _ : state) {
        for (int i = 0; i < 100 && missing.empty(); ++i) {
            system->callbacks.audio(block.data(), 480);
            ++fedBlocks;
            // Paced by the consumer, as a device is paced by the clock: at most two chunks
            // ahead of what arrived, so under load the queue falls behind without the ring
            // overflowing and dropping what the count waits for.
            if (fedBlocks % 10 == 0 && !consumer.waitFor(chunksFor(fedBlocks) - 2))
                missing = "chunk " + std::to_string(chunksFor(fedBlocks) - 2);
        }
        if (missing.empty() && !consumer.waitFor(chunksFor(fedBlocks) - 1))
            missing = "chunk " + std::to_string(chunksFor(fedBlocks) - 1);
        if (!missing.empty()) {
            const std::string why = missing + " of the fed audio not at the consumer within 10 s (" +
                                    std::to_string(consumer.count()) + " arrived, " +
                                    std::to_string(input->droppedSamples()) + " samples dropped)";
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["dropped"] = static_cast<double>(input->droppedSamples());
    input->stop();
}
BENCHMARK(BM_DeviceInputSecondOfAudio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace kelvane
