/*
 * Collects 16-bit samples from the input into one state record and saves them as a WAV file.
 * start() opens a recording, feed() appends to it, and either stop() or a full buffer ends it by
 * moving the samples into write(). The flags running and saving pass the recording along: start()
 * refuses while either is set, and write() clears saving once the file is done or has failed.
 */
#include "engine/sample_recording/SessionSampleRecording.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/records/AudioChunk.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/OffThread.hpp"
#include "core/util/TaskGroup.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "engine/records/SpeakerAnswers.hpp"

namespace kelvane {

namespace {

constexpr const char* sampleRecordingFolder = "Sample-Aufnahmen";

std::string sampleRecordingLength(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

// Ownership by a shared_ptr is required: feed() and stop() hand weak_from_this() to write(), which
// could not lock it for an object held any other way.
std::shared_ptr<SessionSampleRecording> SessionSampleRecording::create(Host& host, TaskGroup& tasks)
{
    return std::make_shared<SessionSampleRecording>(Private{}, host, tasks);
}

AppSampleRecording SessionSampleRecording::status() const
{
    const auto& r = state_;
    AppSampleRecording out;
    out.number = r.number;
    out.running = r.running;
    out.limit = limit;
    out.error = r.error;
    // While the file is being written neither branch applies, because start() cleared the old
    // file; the status then carries no length taken from this recording.
    if (r.running) {
        out.seconds = r.sampleRate > 0 ? static_cast<double>(r.samples.size()) / r.sampleRate : 0.0;
    } else if (r.file) {
        out.file = r.file;
        out.seconds = r.fileSeconds;
    }
    // A recording under way has its input; the devices are not asked again at every poll.
    if (r.running) {
        out.input = r.input;
        return out;
    }
    out.input = host_.inputDescription();
    out.missingInput = host_.missingInput();
    return out;
}

AppSampleRecording SessionSampleRecording::start()
{
    auto& r = state_;
    std::optional<std::string> refusal;
    if (r.running)
        refusal = "Aufnahme läuft schon";
    else if (r.saving)
        refusal = "Die letzte Aufnahme wird noch gespeichert";
    else
        refusal = host_.missingInput();
    // The refusal goes into the returned copy only. The stored error stays as it was, so a later
    // status() does not repeat the refusal.
    if (refusal) {
        auto out = status();
        out.error = refusal;
        return out;
    }
    ++r.number;
    r.running = true;
    r.samples.clear();
    // Zero means that no chunk has arrived yet; feed() takes the rate from the first usable one.
    r.sampleRate = 0;
    r.file.reset();
    r.fileSeconds = 0;
    r.error.reset();
    r.input = host_.inputDescription();
    host_.note(LogLevel::info, "Sample-Aufnahme gestartet: " + r.input);
    host_.holdInput(true);
    return status();
}

void SessionSampleRecording::feed(const AudioChunk& chunk)
{
    auto& r = state_;
    // The negated comparison also turns away a NaN rate.
    if (!r.running || chunk.samples.empty() || !(chunk.sampleRate > 0)) return;
    if (r.sampleRate == 0) {
        r.sampleRate = chunk.sampleRate;
        // Room for the full length is taken at once, so that appending need not move the buffer:
        // 8,640,000 samples at 48000 Hz.
        r.samples.reserve(static_cast<std::size_t>(std::ceil(limit * r.sampleRate)));
    }
    if (std::fabs(chunk.sampleRate - r.sampleRate) > 0.5) return;
    const auto bound = static_cast<std::size_t>(std::llround(limit * r.sampleRate));
    // The inner min keeps the unsigned subtraction from wrapping. At 16000 Hz the bound is
    // 2,880,000; with 2,879,900 held, a chunk of 320 gives its first 100 samples and the rest is
    // dropped.
    const std::size_t take = std::min(bound - std::min(bound, r.samples.size()), chunk.samples.size());
    r.samples.insert(r.samples.end(), chunk.samples.begin(), chunk.samples.begin() + static_cast<std::ptrdiff_t>(take));
    if (r.samples.size() < bound) return;
    // The bound ends the recording as a stop would; the page finds the file on its next look.
    r.running = false;
    r.saving = true;
    host_.holdInput(false);
    host_.note(LogLevel::info, "Sample-Aufnahme: Höchstlänge erreicht");
    // The exchange moves the audio out and leaves the state's buffer empty. The task gets values
    // and a weak pointer, so waiting for the disk does not keep the area alive.
    tasks_.spawn(write(weak_from_this(), r.number, std::exchange(r.samples, {}), r.sampleRate, file()),
                 "Sample-Aufnahme speichern");
}

// The minute is that of the call, thus of the recording's end and not its start. The number
// separates recordings that end in the same minute.
std::filesystem::path SessionSampleRecording::file() const
{
    return host_.dataFolder() / sampleRecordingFolder /
           ("Sample " + isotime::formatLocalMinute(host_.now()) + "-" + std::to_string(state_.number) + ".wav");
}

// The flags change before the first suspension, so a chunk or second stop arriving during the
// write finds the recording already ended. The caller must keep the area alive until this
// completes: write() holds it weakly, yet status() is read afterwards.
SessionSampleRecording::Task<AppSampleRecording> SessionSampleRecording::stop()
{
    auto& r = state_;
    if (!r.running) co_return status();
    r.running = false;
    r.saving = true;
    host_.holdInput(false);
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto target = file();
    std::weak_ptr<SessionSampleRecording> weak = weak_from_this();
    std::vector<std::int16_t> samples = std::exchange(r.samples, {});
    co_await write(std::move(weak), r.number, std::move(samples), r.sampleRate, std::move(target));
    co_return status();
}

SessionSampleRecording::Task<void> SessionSampleRecording::write(std::weak_ptr<SessionSampleRecording> weak,
                                                                 std::uint64_t number,
                                                                 std::vector<std::int16_t> samples, double sampleRate,
                                                                 std::filesystem::path file)
{
    std::optional<std::string> failure;
    const double seconds = sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    // Without samples no file is created; the status gets an error instead.
    if (samples.empty()) {
        failure = "Eingang lieferte kein Audio";
    } else {
        // Written off the strand: three minutes are some megabytes and a sync of the disk.
        auto step = [samples = std::move(samples), sampleRate, file]() -> std::optional<std::string> {
            // A failure is returned as text rather than thrown, so the code after the wait still
            // runs and clears saving; otherwise start() would go on refusing.
            try {
                writeFileAtomically(file, WAVEncoder::data(AudioChunk{samples, sampleRate, 0}));
            } catch (const std::exception& e) {
                return std::string("Aufnahme nicht gespeichert: ") + e.what();
            }
            return std::nullopt;
        };
        failure = co_await offThread(std::move(step));
    }
    // Looked up only after the wait, as the area may have ended meanwhile. The file then stays on
    // disk and nobody is told.
    auto self = weak.lock();
    if (!self) co_return;
    auto& r = self->state_;
    if (r.number != number) co_return;
    // Cleared ahead of the failure branch, so a failed save also allows a new start.
    r.saving = false;
    if (failure) {
        r.error = failure;
        self->host_.note(LogLevel::warning, "Sample-Aufnahme: " + *failure);
        co_return;
    }
    r.file = file;
    r.fileSeconds = seconds;
    self->host_.note(LogLevel::info,
                     "Sample-Aufnahme fertig: " + sampleRecordingLength(seconds) + " s, " + file.filename().string());
}

} // namespace kelvane
