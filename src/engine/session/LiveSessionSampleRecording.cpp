// The session's side of the enrolment sample recording (SessionSampleRecording): the input it
// describes and holds open, the data folder, and the area made on first use.
#include <filesystem>

#include "core/util/AppPaths.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/sample_recording/SessionSampleRecording.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "platform/audio/DeviceInput.hpp"

namespace kelvane {

namespace {

// The meter hold that keeps the input open outside a service.
constexpr const char* sampleRecordingHolder = "sample-aufnahme";

} // namespace

// Judges the input from the pipeline state and the settings at the moment of the call, so a
// changed input shows in the next answer.
class LiveSession::Areas::SampleRecordingHost final : public LiveSessionHost<SessionSampleRecording::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    std::string inputDescription() const override
    {
        // A stored description wins; describeInput() only fills in while there is none.
        const auto& described = session_.pipeline_.audioInputDescription;
        return described.empty() ? session_.describeInput() : described;
    }
    std::optional<std::string> missingInput() const override
    {
        // As long as the configured audio source has not been overridden, the input chosen in the
        // settings is not in use and must not be reported as missing.
        if (!session_.pipeline_.startSourceOverridden && session_.config_.audioSource) return std::nullopt;
        const auto& s = session_.settings();
        if (s.audioInputKind == "replay") {
            if (!s.replayFile || s.replayFile->empty()) return "Kein Eingang gewählt: Replay ohne Datei";
            const auto file = AppPaths::expandTilde(*s.replayFile);
            // The overload with an error code returns false instead of throwing, so a path that
            // cannot be examined gets the same answer as a missing file.
            std::error_code ignored;
            if (!std::filesystem::is_regular_file(file, ignored))
                return "Replay-Datei nicht gefunden: " + file.filename().string();
            return std::nullopt;
        }
        if (s.audioInputKind == "ndi") {
            // A name of nothing but blanks and tabs counts as no choice.
            if (s.ndiSourceName.find_first_not_of(" \t") == std::string::npos)
                return "Kein Eingang gewählt: keine NDI-Quelle";
            return std::nullopt;
        }
        if (!s.audioInputDeviceUID && !DeviceInput::defaultInputUID())
            return "Kein Eingang gewählt: kein Eingangsgerät gefunden";
        return std::nullopt;
    }
    // Hold and release use the same name, so that switching off refers to the hold taken here.
    void holdInput(bool on) override { session_.areas_->inputMonitor_->hold(sampleRecordingHolder, on); }
    std::filesystem::path dataFolder() const override { return session_.config_.settingsURL.parent_path(); }
};

SessionSampleRecording& LiveSession::sampleRecorder()
{
    if (!areas_->sampleRecording_) {
        // The host comes first because create() takes it by reference; later calls find the
        // recorder and return the same one.
        areas_->sampleRecordingHost_ = std::make_shared<Areas::SampleRecordingHost>(*this);
        areas_->sampleRecording_ = SessionSampleRecording::create(*areas_->sampleRecordingHost_, tasks_);
    }
    return *areas_->sampleRecording_;
}

} // namespace kelvane
