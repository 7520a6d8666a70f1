// The session's side of the diagnostics upload (SessionDiagnostics): its log, its folders,
// and the admin page's two operations on the strand.
#include "core/util/JSON.hpp"
#include "engine/DiagnosticsUploader.hpp"
#include "engine/LiveSession.hpp"
#include "engine/LiveSessionHost.hpp"
#include "engine/SessionDiagnostics.hpp"

namespace kelvane {

class LiveSession::DiagnosticsHost final : public LiveSessionHost<SessionDiagnostics::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    std::vector<LogLine> recentLog() const override { return session_.logTail(static_cast<int>(logLimit)); }
};

SessionDiagnostics& LiveSession::diagnostics()
{
    if (!diagnostics_) {
        diagnosticsHost_ = std::make_shared<DiagnosticsHost>(*this);
        diagnostics_ = SessionDiagnostics::create(*diagnosticsHost_, strand_, config_.diagnosticsUpload,
                                                  {config_.diagnosticsLogFolder, config_.settingsURL.parent_path()});
    }
    return *diagnostics_;
}

LiveSession::Task<LiveSession::Bytes> LiveSession::startDiagnosticsUpload()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::startDiagnosticsUpload);
    co_return json::encode(diagnostics().start()).dump();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::diagnosticsUploadJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::diagnosticsUploadJSON);
    co_return json::encode(diagnostics().progress()).dump();
}

} // namespace kelvane
