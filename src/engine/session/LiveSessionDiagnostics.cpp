// The session's side of the diagnostics upload (SessionDiagnostics, the session's
// DiagnosticsController): its log and its folders.
#include "engine/diagnostics/DiagnosticsUploader.hpp"
#include "engine/diagnostics/SessionDiagnostics.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

// Gives the diagnostics area the session's log, and creates that area on the session's strand with
// the upload setup and two folders: the configured log folder and the one that holds the settings
// file.
class LiveSession::Areas::DiagnosticsHost final : public LiveSessionHost<SessionDiagnostics::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    // Asking for logLimit lines yields the whole kept log, because note() trims the log to that
    // same length.
    std::vector<LogLine> recentLog() const override { return session_.logTail(static_cast<int>(logLimit)); }
};

void LiveSession::Areas::makeDiagnostics(LiveSession& session)
{
    // Made before the area, which receives it by reference.
    diagnosticsHost_ = std::make_shared<DiagnosticsHost>(session);
    diagnostics_ =
        SessionDiagnostics::create(*diagnosticsHost_, session.strand_, session.config_.diagnosticsUpload,
                                   {session.config_.diagnosticsLogFolder, session.config_.settingsURL.parent_path()});
}

} // namespace kelvane
