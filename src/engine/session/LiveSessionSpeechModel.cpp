// The recognizer model the operator installs by name. The download runs on a thread of its own
// (SpeechModelInstaller); once it is installed the settings name it (whisperModel), and the
// recognizer, which looks for its model at each start of listening, takes it at the next start;
// the one in use keeps working meanwhile and after a failure.

#include <memory>
#include <string>

#include <boost/asio/post.hpp>

#include "engine/session/LiveSession.hpp"
#include "engine/speech_model/SpeechModelInstaller.hpp"
#include "platform/speech/WhisperModelAssets.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* downloadHint = "modell-download";

} // namespace

void LiveSession::findUnfinishedSpeechModel()
{
    // A test's own install has no folder of downloads.
    if (config_.speechModelInstall) return;
    unfinishedSpeechModel_ = WhisperModelAssets::unfinished(WhisperModels::standard().folder());
    if (unfinishedSpeechModel_)
        noteAtConstruction(LogLevel::info, "Download von Sprachmodell " + *unfinishedSpeechModel_ +
                                               " unterbrochen; „Herunterladen“ setzt ihn fort");
}

SpeechModelDownload LiveSession::unfinishedDownload(const std::string& name)
{
    SpeechModelDownload state;
    state.name = name;
    state.interrupted = true;
    return state;
}

LiveSession::Task<void> LiveSession::cancelSpeechModel()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::cancelSpeechModel);
    if (speechModels_ && speechModels_->state().running) {
        speechModels_->cancel();
        note(LogLevel::info, "Sprachmodell " + speechModels_->state().name + ": Download abgebrochen");
    }
}

LiveSession::Task<SpeechModelDownload> LiveSession::speechModelDownload()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::speechModelDownload);
    if (speechModels_) co_return speechModels_->state();
    co_return unfinishedSpeechModel_ ? unfinishedDownload(*unfinishedSpeechModel_) : SpeechModelDownload{};
}

LiveSession::Task<SpeechModelDownload> LiveSession::installSpeechModel(std::string name)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::installSpeechModel, std::move(name));
    if (!speechModels_) {
        std::weak_ptr<LiveSession> weak = weak_from_this();
        auto strand = strand_;
        auto ended = [weak, strand](const SpeechModelDownload& state) {
            if (state.running) return;
            asio::post(strand, [weak, state] {
                auto self = weak.lock();
                if (!self) return;
                if (state.cancelled) {
                    self->systemHint(downloadHint, std::nullopt);
                } else if (state.error) {
                    self->systemHint(downloadHint, "Sprachmodell " + state.name + " nicht geladen: " + *state.error);
                } else {
                    self->systemHint(downloadHint, std::nullopt);
                    // Named only once it is there: a failed download leaves the model in use as
                    // the one the recognizer takes.
                    self->saveSettings([&](AppSettings& settings) { settings.whisperModel = state.name; });
                    self->note(LogLevel::info,
                               "Sprachmodell " + state.name + " installiert, gilt ab dem nächsten Start des Zuhörens");
                }
            });
        };
        auto install = config_.speechModelInstall ? SpeechModelInstaller::Install(config_.speechModelInstall)
                                                  : SpeechModelInstaller::fromHub(WhisperModels::standard().folder());
        speechModels_ = std::make_shared<SpeechModelInstaller>(std::move(install), std::move(ended));
    }
    auto state = speechModels_->start(name);
    unfinishedSpeechModel_.reset();
    note(LogLevel::info, "Sprachmodell " + state.name + " wird geladen");
    co_return state;
}

} // namespace kelvane
