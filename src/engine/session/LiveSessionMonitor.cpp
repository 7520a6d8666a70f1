// The input monitor outside a service, the input meter holds and the test recording.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

struct LiveSession::MonitorRuns {
    static Task<void> runMonitor(std::weak_ptr<LiveSession> weak, AsyncStream<AudioChunk> input,
                                 std::uint64_t generation);
    static Task<void> runTestRecordingReader(std::weak_ptr<LiveSession> weak, AsyncStream<AudioChunk> input);
    static void handleMonitorChunk(LiveSession& session, AudioChunk chunk, std::uint64_t generation);
};

namespace asio = boost::asio;

void LiveSession::noteInputLevel(double level)
{
    auto& p = pipeline_;
    p.inputLevel = level;
    if (auto highest = p.inputPeaks.add(level, now())) emit(PipelineEvent::InputLevel{*highest});
}

void LiveSession::startInputMonitor()
{
    assertOnStrand();
    if (monitor_.source || service_.live) return;
    auto source = makeAudioSource();
    if (!source) return;
    monitor_.source = source;
    const std::uint64_t generation = ++monitor_.generation;
    auto input = source->start();
    tasks_.spawn(MonitorRuns::runMonitor(weak_from_this(), std::move(input), generation), "Eingangsmonitor");
}

LiveSession::Task<void> LiveSession::MonitorRuns::runMonitor(std::weak_ptr<LiveSession> weak,
                                                             AsyncStream<AudioChunk> input, std::uint64_t generation)
{
    for (;;) {
        auto chunk = co_await input.next();
        if (!chunk) co_return;
        auto self = weak.lock();
        if (!self || self->monitor_.generation != generation) co_return;
        handleMonitorChunk(*self, std::move(*chunk), generation);
    }
}

void LiveSession::MonitorRuns::handleMonitorChunk(LiveSession& session, AudioChunk chunk, std::uint64_t generation)
{
    session.assertOnStrand();
    if (!session.monitor_.source || session.service_.live || generation != session.monitor_.generation) return;
    session.hearInputChunk(chunk);
    session.noteInputLevel(chunk.peak());
}

void LiveSession::hearInputChunk(AudioChunk& chunk)
{
    applyInputGain(chunk.samples, settings().inputGainDb);
    if (pipeline_.inputTap) pipeline_.inputTap(chunk);
    if (listening_.on && listening_.source == "input" && listening_.sink) listening_.sink->push(chunk);
    feedInterfaceOriginal(chunk);
    feedSampleRecording(chunk);
}

void LiveSession::stopInputMonitor()
{
    assertOnStrand();
    ++monitor_.generation;
    if (auto source = std::exchange(monitor_.source, nullptr)) source->stop();
    if (!service_.live && pipeline_.inputLevel != 0) {
        pipeline_.inputLevel = 0;
        emit(PipelineEvent::InputLevel{0});
    }
}

void LiveSession::startMonitorForHold()
{
    assertOnStrand();
    if (service_.live || monitor_.source) return;
    startInputMonitor();
    monitor_.holdStartedMonitor = inputMonitorRunning();
}

void LiveSession::setInputMeterHold(const std::string& holder, bool on, bool)
{
    assertOnStrand();
    auto& m = monitor_;
    if (on) {
        m.holders.insert(holder);
        if (service_.live || m.source) return;
        // Linux raises no permission prompt when a capture device opens, so every hold may
        // open the input.
        startMonitorForHold();
        return;
    }
    if (m.holders.erase(holder) == 0 || !m.holders.empty()) return;
    if (!m.holdStartedMonitor) return;
    m.holdStartedMonitor = false;
    if (service_.live) return;
    if (listening_.on && listening_.source == "input") {
        listening_.startedMonitor = true;
        return;
    }
    stopInputMonitor();
}

bool LiveSession::feedTestRecording(const std::vector<std::int16_t>& samples, double sampleRate)
{
    auto& buffer = monitor_.testRecording;
    if (!buffer || buffer->full()) return false;
    buffer->samples.insert(buffer->samples.end(), samples.begin(), samples.end());
    buffer->sampleRate = sampleRate;
    return !buffer->full();
}

LiveSession::Task<void> LiveSession::MonitorRuns::runTestRecordingReader(std::weak_ptr<LiveSession> weak,
                                                                         AsyncStream<AudioChunk> input)
{
    for (;;) {
        auto chunk = co_await input.next();
        if (!chunk) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        // Recorded as the pipeline would hear it.
        applyInputGain(chunk->samples, self->settings().inputGainDb);
        if (!self->feedTestRecording(chunk->samples, chunk->sampleRate)) co_return;
    }
}

LiveSession::Task<std::filesystem::path> LiveSession::recordTestClip(double seconds)
{
    assertOnStrand();
    if (monitor_.testRecording) throw ControllerError::badRequest("Testaufnahme läuft schon");
    const auto url = TestRecordingBuffer::fileURL(config_.settingsURL.parent_path());
    monitor_.testRecording = TestRecordingBuffer{{}, 16000, seconds};
    const std::string input =
        pipeline_.audioInputDescription.empty() ? describeInput() : pipeline_.audioInputDescription;
    note(LogLevel::info, "Testaufnahme: " + std::to_string(static_cast<long long>(seconds)) + " s von " + input);

    // Whatever ends the wait (the end, an error, a cancellation), the buffer and the source
    // of this recording go with it.
    // The frame may outlive the session (a cancelled call at shutdown): hold it weakly.
    struct Cleanup {
        std::weak_ptr<LiveSession> session;
        AudioSourcePtr source;
        ~Cleanup()
        {
            if (source) source->stop();
            if (auto self = session.lock()) self->monitor_.testRecording.reset();
        }
    } cleanup{weak_from_this(), nullptr};

    if (!service_.live || !pipeline_.run) {
        cleanup.source = makeAudioSource();
        auto input = cleanup.source->start();
        tasks_.spawn(MonitorRuns::runTestRecordingReader(weak_from_this(), std::move(input)), "Testaufnahme");
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>((seconds + 3) * 1000));
    asio::steady_timer timer(strand_);
    while (monitor_.testRecording && !monitor_.testRecording->full() && std::chrono::steady_clock::now() < deadline) {
        timer.expires_after(std::chrono::milliseconds(100));
        co_await timer.async_wait(asio::use_awaitable);
    }
    if (cleanup.source) std::exchange(cleanup.source, nullptr)->stop();
    auto buffer = std::exchange(monitor_.testRecording, std::nullopt);
    if (!buffer) throw ControllerError::unavailable("Testaufnahme abgebrochen");
    if (buffer->samples.empty()) throw ControllerError::unavailable("Eingang lieferte kein Audio");
    // The last chunk may run past the length asked for.
    const auto wanted = static_cast<std::size_t>(std::llround(buffer->wanted * buffer->sampleRate));
    if (buffer->samples.size() > wanted) buffer->samples.resize(wanted);
    TestRecordingBuffer::writeWAV(buffer->samples, buffer->sampleRate, url);
    monitor_.testRecordingURL = url;
    char length[32];
    std::snprintf(length, sizeof length, "%.1f", static_cast<double>(buffer->samples.size()) / buffer->sampleRate);
    note(LogLevel::info, std::string("Testaufnahme fertig: ") + length + " s");
    co_return url;
}

} // namespace kelvane
