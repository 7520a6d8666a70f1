#include <cmath>
#include <condition_variable>
#include <mutex>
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
    void waitOpen()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return static_cast<bool>(callbacks.audio); });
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
    void waitFor(long n)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return chunks >= n; });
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
    system->waitOpen();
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
    system->waitOpen();
    auto block = stereoBlock(480);
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            system->callbacks.audio(block.data(), 480);
            // Paced like a device, so the ring never overflows: the queue catches up.
            if (i % 10 == 9) std::this_thread::yield();
        }
        expected += 10;
        consumer.waitFor(expected - 1);
    }
    state.counters["dropped"] = static_cast<double>(input->droppedSamples());
    input->stop();
}
BENCHMARK(BM_DeviceInputSecondOfAudio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace kelvane
