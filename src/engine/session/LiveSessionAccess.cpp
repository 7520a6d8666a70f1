// The admin-password reset and the recording switch.
#include <cmath>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Puts the admin password back to its preset and switches recording on and off, even in the middle
// of a live session. setRecording stores the switch, has startRecordingIfWanted create a recorder
// if the live session lacks one, and then emits the state actually reached. resetAdminPassword and
// startRecordingIfWanted assert that they already run on the strand, while setRecording enters it
// itself.
void LiveSession::resetAdminPassword()
{
    assertOnStrand();
    saveSettings([](AppSettings& s) { s.adminPassword = AppSettings().adminPassword; });
    note(LogLevel::warning, "Admin-Passwort auf Voreinstellung zurückgesetzt");
}

// Returns early when a recorder already exists, so a second call leaves the running one alone;
// without a session start there is nothing to name as the recording's beginning.
void LiveSession::startRecordingIfWanted()
{
    assertOnStrand();
    // The override wins in both directions: false blocks recording even if recordingOn is true.
    // Only an empty override lets the switch decide.
    const bool wanted = config_.recordingOverride.value_or(service_.recordingOn);
    if (!wanted || service_.recorder || !service_.sessionStart) return;
    const auto& s = settings();
    SessionRecorderPtr recorder;
    try {
        if (extensions_.makeRecorder)
            recorder = extensions_.makeRecorder(s.recordingFolderPath(), *service_.sessionStart);
    } catch (const std::exception& e) {
        // Said where the technician looks during the service, not only in the log: the
        // service runs on unrecorded.
        systemHint("aufnahme:ordner", std::string("Aufzeichnung nicht gestartet: ") + e.what());
        return;
    }
    if (!recorder) {
        note(LogLevel::info, "Aufzeichnung: in dieser Version nicht eingebaut, die Sitzung wird nicht aufgezeichnet");
        return;
    }
    service_.recorder = recorder;
    control_.recorderSwitch = true;
    // A new service folder: what failed in the last one, or in starting it, is no longer this
    // recording's.
    std::erase_if(service_.systemHints, [](const auto& hint) { return hint.first.starts_with("aufnahme:"); });
    // A file the recording cannot write is told where the technician looks, not only in the
    // recording's own log, which may be the very file that failed.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    // The callbacks hold a copy of the strand and a weak pointer: the session owns the recorder,
    // so a strong pointer stored there would form a cycle.
    auto strand = strand_;
    ServiceRecorder::FailureReports reports;
    reports.failed = [weak, strand](std::string file, std::string text) {
        asio::post(strand, [weak, file = std::move(file), text = std::move(text)]() mutable {
            if (auto self = weak.lock()) self->systemHint("aufnahme:" + file, std::move(text));
        });
    };
    // Uses the same key as the failure report, so the missing text applies to that file's hint
    // alone.
    reports.mended = [weak, strand](std::string file) {
        asio::post(strand, [weak, file = std::move(file)] {
            if (auto self = weak.lock()) self->systemHint("aufnahme:" + file, std::nullopt);
        });
    };
    recorder->reportFailuresTo(std::move(reports));
    // Captures nothing and takes its arguments by value, because the coroutine outlives this
    // function and its locals; the frame then owns all it needs.
    auto first = [](SessionRecorderPtr r, std::string translator, std::map<std::string, std::string> voices,
                    Scene scene, double at, std::int64_t keepDays) -> Task<void> {
        co_await r->noteEngines(std::move(translator), std::move(voices));
        co_await r->noteScene(scene, at);
        co_await r->purgeOlderThan(keepDays);
    };
    asio::co_spawn(strand_,
                   first(recorder, s.translatorEngine, voices_.voiceDescriptions, service_.scene,
                         pipeline_.lastChunkAudioEnd, s.retentionDays),
                   asio::detached);
    // A start 90.7 s into the session logs 90 missing seconds; below one second the plain message
    // is used.
    const double late = now() - *service_.sessionStart;
    if (late >= 1)
        note(LogLevel::info, "Aufzeichnung läuft ab jetzt (" +
                                 std::to_string(static_cast<long long>(std::trunc(late))) +
                                 " s nach Sitzungsstart fehlen): " + s.recordingFolder);
    else
        note(LogLevel::info, "Aufzeichnung läuft: " + s.recordingFolder);
}

LiveSession::Task<void> LiveSession::setRecording(bool on)
{
    KELVANE_ENTER_STRAND(strand_, setRecording(on));
    service_.recordingOn = on;
    saveSettings([on](AppSettings& s) { s.recordingEnabled = on; });
    if (on && service_.live && !service_.recorder) {
        // An empty override does not equal false, so this branch needs an explicit false.
        if (config_.recordingOverride == false)
            note(LogLevel::warning, "Aufzeichnung per Kommandozeile abgeschaltet, Schalter ohne Wirkung");
        else
            startRecordingIfWanted();
    }
    // With a live session but no recorder, a request for on ends as false in the event, although
    // the saved setting stays true.
    bool result = on;
    if (auto recorder = service_.recorder) {
        co_await recorder->setEnabled(on);
        control_.recorderSwitch = on;
    } else if (on && service_.live) {
        note(LogLevel::error, "Aufzeichnung nicht an: kein Aufzeichnungsordner in dieser Sitzung");
        result = false;
    }
    emit(PipelineEvent::Recording{result});
    note(LogLevel::info, std::string("Aufzeichnung ") + (result ? "an" : "aus"));
}

} // namespace kelvane
