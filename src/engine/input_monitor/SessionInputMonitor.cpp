/*
 * Keeps the audio input open outside a live service to show its level, and records short test
 * clips. The monitor can be started directly or by named holds, and a flag remembers whether a
 * hold opened it, so that the last release closes only what holds are responsible for. A coroutine
 * reads chunks from the source; a generation number, raised on each start and stop, makes readers
 * of an earlier run give up. Test clips use a buffer of their own, filled by a separate reader or
 * through feedTestRecording. The state has no lock, so the asynchronous entry points move to the
 * executor first.
 */
#include "engine/input_monitor/SessionInputMonitor.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/util/TaskGroup.hpp"
#include "engine/seam/SessionHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

std::shared_ptr<SessionInputMonitor> SessionInputMonitor::create(Host& host, asio::any_io_executor executor,
                                                                 TaskGroup& tasks)
{
    return std::make_shared<SessionInputMonitor>(Private{}, host, std::move(executor), tasks);
}

SessionInputMonitor::SessionInputMonitor(Private, Host& host, asio::any_io_executor executor, TaskGroup& tasks)
    : host_(host), executor_(std::move(executor)), tasks_(tasks)
{
}

// The level is stored each time, but an event goes out only when the peak collector returns a
// value.
void SessionInputMonitor::noteLevel(double level)
{
    level_ = level;
    if (auto highest = peaks_.add(level, host_.now())) host_.emit(PipelineEvent::InputLevel{*highest});
}

void SessionInputMonitor::start()
{
    // Does nothing while a monitor is open or the service is live, so repeated calls do not open a
    // second source.
    if (source_ || host_.live()) return;
    auto source = host_.makeAudioSource();
    if (!source) return;
    source_ = source;
    // Raised before the reader is spawned, which carries this number as its proof of being
    // current.
    const std::uint64_t generation = ++generation_;
    auto input = source->start();
    tasks_.spawn(runMonitor(weak_from_this(), std::move(input), generation), "Eingangsmonitor");
}

SessionInputMonitor::Task<void> SessionInputMonitor::runMonitor(std::weak_ptr<SessionInputMonitor> weak,
                                                                AsyncStream<AudioChunk> input, std::uint64_t generation)
{
    // The strong pointer lives only within one round, so waiting for audio does not keep the area
    // alive.
    for (;;) {
        auto chunk = co_await input.next();
        if (!chunk) co_return;
        auto self = weak.lock();
        if (!self || self->generation_ != generation) co_return;
        self->handleChunk(std::move(*chunk), generation);
    }
}

void SessionInputMonitor::handleChunk(AudioChunk chunk, std::uint64_t generation)
{
    // A service may have gone live while the chunk was on its way; its level must then not be
    // reported from here.
    if (!source_ || host_.live() || generation != generation_) return;
    host_.hearInputChunk(chunk);
    noteLevel(chunk.peak());
}

// May be called when nothing runs: the level event goes out only if the last level was not already
// 0, and not during a live service.
void SessionInputMonitor::stop()
{
    ++generation_;
    // source_ is emptied before the source is stopped, so the monitor already counts as closed
    // during that call.
    if (auto source = std::exchange(source_, nullptr)) source->stop();
    if (!host_.live() && level_ != 0) {
        level_ = 0;
        host_.emit(PipelineEvent::InputLevel{0});
    }
}

// Like stop(), but without touching the host, neither asking for its state nor emitting an event.
void SessionInputMonitor::shutdown()
{
    ++generation_;
    if (auto source = std::exchange(source_, nullptr)) source->stop();
}

void SessionInputMonitor::startForHold()
{
    if (host_.live() || source_) return;
    start();
    // The flag follows the outcome, since start() leaves without a source when the host supplies
    // none.
    holdStartedMonitor_ = running();
}

// Each holder counts once, however often it asks. With A and B holding, A's release changes
// nothing and B's closes the input, provided the flag says the holds own it.
void SessionInputMonitor::hold(const std::string& holder, bool on)
{
    if (on) {
        holders_.insert(holder);
        if (host_.live() || source_) return;
        // Linux raises no permission prompt when a capture device opens, so every hold may
        // open the input.
        startForHold();
        return;
    }
    if (holders_.erase(holder) == 0 || !holders_.empty()) return;
    // A monitor opened by setRunning stays open when the last hold goes.
    if (!holdStartedMonitor_) return;
    holdStartedMonitor_ = false;
    if (host_.live()) return;
    // The flag is already cleared here, so listening now owns the monitor, and listeningReleases()
    // closes it later.
    if (host_.listeningKeepsMonitor()) return;
    stop();
}

// The holders stay registered, which lets serviceEnded() reopen the input for them.
void SessionInputMonitor::serviceStarts()
{
    stop();
    holdStartedMonitor_ = false;
}

void SessionInputMonitor::serviceEnded()
{
    if (!holders_.empty()) startForHold();
}

void SessionInputMonitor::listeningReleases()
{
    // Ownership passes to the remaining holds, so the last of them will close the monitor.
    if (!holders_.empty())
        holdStartedMonitor_ = true;
    else
        stop();
}

SessionInputMonitor::Task<void> SessionInputMonitor::setRunning(bool on)
{
    KELVANE_ENTER_STRAND(executor_, setRunning(on));
    if (on)
        start();
    else
        stop();
}

SessionInputMonitor::Task<void> SessionInputMonitor::setHold(std::string holder, bool on)
{
    KELVANE_ENTER_STRAND(executor_, setHold(std::move(holder), on));
    hold(holder, on);
}

// Answers whether more audio is wanted. A chunk is appended whole, so the buffer may end up longer
// than asked.
bool SessionInputMonitor::feedTestRecording(const std::vector<std::int16_t>& samples, double sampleRate)
{
    auto& buffer = testRecording_;
    if (!buffer || buffer->full()) return false;
    buffer->samples.insert(buffer->samples.end(), samples.begin(), samples.end());
    buffer->sampleRate = sampleRate;
    return !buffer->full();
}

SessionInputMonitor::Task<void> SessionInputMonitor::runTestRecordingReader(std::weak_ptr<SessionInputMonitor> weak,
                                                                            AsyncStream<AudioChunk> input)
{
    for (;;) {
        auto chunk = co_await input.next();
        if (!chunk) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        // Recorded as the pipeline would hear it.
        applyInputGain(chunk->samples, self->host_.settings().inputGainDb);
        if (!self->feedTestRecording(chunk->samples, chunk->sampleRate)) co_return;
    }
}

// Records up to `seconds` of input, writes a WAV file and answers its path. The buffer also marks
// a recording as under way, so a second call is refused until the first has let it go.
SessionInputMonitor::Task<SessionInputMonitor::Path> SessionInputMonitor::recordTestClip(double seconds)
{
    if (testRecording_) throw ControllerError::badRequest("Testaufnahme läuft schon");
    const auto url = TestRecordingBuffer::fileURL(host_.dataFolder());
    // The rate is a starting value, replaced by that of each chunk that arrives.
    testRecording_ = TestRecordingBuffer{{}, 16000, seconds};
    host_.note(LogLevel::info, "Testaufnahme: " + std::to_string(static_cast<long long>(seconds)) + " s von " +
                                   host_.inputDescription());

    // Whatever ends the wait (the end, an error, a cancellation), the buffer and the source
    // of this recording go with it.
    // The frame may outlive the area (a cancelled call at shutdown): hold it weakly.
    struct Cleanup {
        std::weak_ptr<SessionInputMonitor> area;
        AudioSourcePtr source;
        ~Cleanup()
        {
            if (source) source->stop();
            if (auto self = area.lock()) self->testRecording_.reset();
        }
    } cleanup{weak_from_this(), nullptr};

    // While the pump runs no second source is opened, and the samples have to come in through
    // feedTestRecording.
    if (!host_.pumpRuns()) {
        cleanup.source = host_.makeAudioSource();
        auto input = cleanup.source->start();
        tasks_.spawn(runTestRecordingReader(weak_from_this(), std::move(input)), "Testaufnahme");
    }
    // Three seconds of grace for a slow input: a clip of 5 s waits 8,000 ms at most before it is
    // cut off.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>((seconds + 3) * 1000));
    asio::steady_timer timer(executor_);
    // Checked every 100 ms, so a full buffer is noticed at the next tick.
    while (testRecording_ && !testRecording_->full() && std::chrono::steady_clock::now() < deadline) {
        timer.expires_after(std::chrono::milliseconds(100));
        co_await timer.async_wait(asio::use_awaitable);
    }
    // Emptying the pointer keeps Cleanup from stopping the same source again.
    if (cleanup.source) std::exchange(cleanup.source, nullptr)->stop();
    // Taking the buffer out also ends the reader, whose next chunk is refused.
    auto buffer = std::exchange(testRecording_, std::nullopt);
    if (!buffer) throw ControllerError::unavailable("Testaufnahme abgebrochen");
    if (buffer->samples.empty()) throw ControllerError::unavailable("Eingang lieferte kein Audio");
    // The last chunk may run past the length asked for.
    const auto wanted = static_cast<std::size_t>(std::llround(buffer->wanted * buffer->sampleRate));
    if (buffer->samples.size() > wanted) buffer->samples.resize(wanted);
    TestRecordingBuffer::writeWAV(buffer->samples, buffer->sampleRate, url);
    testRecordingURL_ = url;
    char length[32];
    std::snprintf(length, sizeof length, "%.1f", static_cast<double>(buffer->samples.size()) / buffer->sampleRate);
    host_.note(LogLevel::info, std::string("Testaufnahme fertig: ") + length + " s");
    co_return url;
}

} // namespace kelvane
