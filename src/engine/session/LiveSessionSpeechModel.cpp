// The session's side of the recognizer model's downloads (SessionSpeechModel, the session's
// SpeechModelController): its seam, the area made with the session, and the window's stop.

#include <memory>
#include <string>

#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/speech_model/SessionSpeechModel.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane {

// Connects the model downloads to the session: the seam adds nothing to the common host,
// `makeSpeechModel` chooses where models go and reports a download left unfinished, and
// `cancelSpeechModel` passes the stop on.
class LiveSession::Areas::SpeechModelHost final : public LiveSessionHost<SessionSpeechModel::Host> {
public:
    using LiveSessionHost::LiveSessionHost;
};

void LiveSession::Areas::makeSpeechModel(LiveSession& session)
{
    speechModelHost_ = std::make_shared<SpeechModelHost>(session);
    const auto& config = session.config_;
    SessionSpeechModel::Config setup;
    // An install given by the configuration wins; the standard Whisper folder is looked up only
    // without one.
    if (config.speechModelInstall)
        setup.install = config.speechModelInstall;
    else
        setup.folder = WhisperModels::standard().folder();
    // Weak, because the session owns this area through its areas; a shared pointer back would keep
    // both alive for good.
    setup.owner = session.weak_from_this();
    speechModel_ = std::make_shared<SessionSpeechModel>(*speechModelHost_, session.strand_, std::move(setup));
    if (const auto& unfinished = speechModel_->unfinished())
        session.noteAtConstruction(LogLevel::info, "Download von Sprachmodell " + *unfinished +
                                                       " unterbrochen; „Herunterladen“ setzt ihn fort");
}

LiveSession::Task<void> LiveSession::cancelSpeechModel() { return areas_->speechModel_->cancel(); }

} // namespace kelvane
