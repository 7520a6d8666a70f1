// A speaker's enrolment sample recorded from the session's input, started and stopped by the
// operator and ended by itself at three minutes: the audio as the pipeline hears it (input
// gain included), written as a WAV file into the data folder, which the speaker cards page then
// checks and enrols from as if it had been chosen.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/OffThread.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "engine/LiveSession.hpp"
#include "platform/audio/DeviceInput.hpp"

namespace kelvane {

namespace {

// The meter hold that keeps the input open outside a service.
constexpr const char* sampleRecordingHolder = "sample-aufnahme";
constexpr const char* sampleRecordingFolder = "Sample-Aufnahmen";

std::string sampleRecordingLength(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

std::optional<std::string> LiveSession::missingInput() const
{
    if (!pipeline_.startSourceOverridden && config_.audioSource) return std::nullopt;
    const auto& s = settings();
    if (s.audioInputKind == "replay") {
        if (!s.replayFile || s.replayFile->empty()) return "Kein Eingang gewählt: Replay ohne Datei";
        const auto file = AppPaths::expandTilde(*s.replayFile);
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(file, ignored))
            return "Replay-Datei nicht gefunden: " + file.filename().string();
        return std::nullopt;
    }
    if (s.audioInputKind == "ndi") {
        if (s.ndiSourceName.find_first_not_of(" \t") == std::string::npos)
            return "Kein Eingang gewählt: keine NDI-Quelle";
        return std::nullopt;
    }
    if (!s.audioInputDeviceUID && !DeviceInput::defaultInputUID())
        return "Kein Eingang gewählt: kein Eingangsgerät gefunden";
    return std::nullopt;
}

AppSampleRecording LiveSession::sampleRecordingStatus() const
{
    assertOnStrand();
    const auto& r = sampleRecording_;
    AppSampleRecording out;
    out.number = r.number;
    out.running = r.running;
    out.limit = sampleRecordingLimit;
    out.error = r.error;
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
    out.input = pipeline_.audioInputDescription.empty() ? describeInput() : pipeline_.audioInputDescription;
    out.missingInput = missingInput();
    return out;
}

LiveSession::Task<AppSampleRecording> LiveSession::sampleRecording()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::sampleRecording);
    co_return sampleRecordingStatus();
}

LiveSession::Task<AppSampleRecording> LiveSession::startSampleRecording()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::startSampleRecording);
    auto& r = sampleRecording_;
    std::optional<std::string> refusal;
    if (r.running)
        refusal = "Aufnahme läuft schon";
    else if (r.saving)
        refusal = "Die letzte Aufnahme wird noch gespeichert";
    else
        refusal = missingInput();
    if (refusal) {
        auto out = sampleRecordingStatus();
        out.error = refusal;
        co_return out;
    }
    ++r.number;
    r.running = true;
    r.samples.clear();
    r.sampleRate = 0;
    r.file.reset();
    r.fileSeconds = 0;
    r.error.reset();
    r.input = pipeline_.audioInputDescription.empty() ? describeInput() : pipeline_.audioInputDescription;
    note(LogLevel::info, "Sample-Aufnahme gestartet: " + r.input);
    setInputMeterHold(sampleRecordingHolder, true, true);
    co_return sampleRecordingStatus();
}

void LiveSession::feedSampleRecording(const AudioChunk& chunk)
{
    assertOnStrand();
    auto& r = sampleRecording_;
    if (!r.running || chunk.samples.empty() || !(chunk.sampleRate > 0)) return;
    if (r.sampleRate == 0) {
        r.sampleRate = chunk.sampleRate;
        r.samples.reserve(static_cast<std::size_t>(std::ceil(sampleRecordingLimit * r.sampleRate)));
    }
    if (std::fabs(chunk.sampleRate - r.sampleRate) > 0.5) return;
    const auto limit = static_cast<std::size_t>(std::llround(sampleRecordingLimit * r.sampleRate));
    const std::size_t take = std::min(limit - std::min(limit, r.samples.size()), chunk.samples.size());
    r.samples.insert(r.samples.end(), chunk.samples.begin(), chunk.samples.begin() + static_cast<std::ptrdiff_t>(take));
    if (r.samples.size() < limit) return;
    // The bound ends the recording as a stop would; the page finds the file on its next look.
    r.running = false;
    r.saving = true;
    setInputMeterHold(sampleRecordingHolder, false, true);
    note(LogLevel::info, "Sample-Aufnahme: Höchstlänge erreicht");
    tasks_.spawn(writeSampleRecording(weak_from_this(), r.number, std::exchange(r.samples, {}), r.sampleRate,
                                      sampleRecordingFile()),
                 "Sample-Aufnahme speichern");
}

std::filesystem::path LiveSession::sampleRecordingFile() const
{
    return config_.settingsURL.parent_path() / sampleRecordingFolder /
           ("Sample " + isotime::formatLocalMinute(now()) + "-" + std::to_string(sampleRecording_.number) + ".wav");
}

LiveSession::Task<AppSampleRecording> LiveSession::stopSampleRecording()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::stopSampleRecording);
    auto& r = sampleRecording_;
    // A second stop, or one after the bound, only reports.
    if (!r.running) co_return sampleRecordingStatus();
    r.running = false;
    r.saving = true;
    setInputMeterHold(sampleRecordingHolder, false, true);
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto file = sampleRecordingFile();
    std::weak_ptr<LiveSession> weak = weak_from_this();
    std::vector<std::int16_t> samples = std::exchange(r.samples, {});
    co_await writeSampleRecording(std::move(weak), r.number, std::move(samples), r.sampleRate, std::move(file));
    co_return sampleRecordingStatus();
}

LiveSession::Task<void> LiveSession::writeSampleRecording(std::weak_ptr<LiveSession> weak, std::uint64_t number,
                                                          std::vector<std::int16_t> samples, double sampleRate,
                                                          std::filesystem::path file)
{
    std::optional<std::string> failure;
    const double seconds = sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    if (samples.empty()) {
        failure = "Eingang lieferte kein Audio";
    } else {
        // Written off the strand: three minutes are some megabytes and a sync of the disk.
        auto write = [samples = std::move(samples), sampleRate, file]() -> std::optional<std::string> {
            try {
                writeFileAtomically(file, WAVEncoder::data(AudioChunk{samples, sampleRate, 0}));
            } catch (const std::exception& e) {
                return std::string("Aufnahme nicht gespeichert: ") + e.what();
            }
            return std::nullopt;
        };
        failure = co_await offThread(std::move(write));
    }
    auto self = weak.lock();
    if (!self) co_return;
    auto& r = self->sampleRecording_;
    if (r.number != number) co_return;
    r.saving = false;
    if (failure) {
        r.error = failure;
        self->note(LogLevel::warning, "Sample-Aufnahme: " + *failure);
        co_return;
    }
    r.file = file;
    r.fileSeconds = seconds;
    self->note(LogLevel::info,
               "Sample-Aufnahme fertig: " + sampleRecordingLength(seconds) + " s, " + file.filename().string());
}

} // namespace kelvane
