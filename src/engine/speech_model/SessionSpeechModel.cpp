#include "engine/speech_model/SessionSpeechModel.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "core/settings/AppSettings.hpp"
#include "core/util/StrandEntry.hpp"
#include "platform/speech/WhisperModelAssets.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* speechDownloadHint = "modell-download";

SpeechModelDownload interruptedDownload(const std::string& name)
{
    SpeechModelDownload state;
    state.name = name;
    state.interrupted = true;
    return state;
}

} // namespace

SessionSpeechModel::SessionSpeechModel(Host& host, asio::any_io_executor executor, Config config)
    : host_(host), executor_(std::move(executor)), config_(std::move(config))
{
    if (!config_.install) unfinished_ = WhisperModelAssets::unfinished(config_.folder);
}

std::optional<SpeechModelDownload> SessionSpeechModel::download() const
{
    if (installer_) return installer_->state();
    if (unfinished_) return interruptedDownload(*unfinished_);
    return std::nullopt;
}

SessionSpeechModel::Task<void> SessionSpeechModel::cancel()
{
    KELVANE_ENTER_STRAND(executor_, cancel());
    if (installer_ && installer_->state().running) {
        installer_->cancel();
        host_.note(LogLevel::info, "Sprachmodell " + installer_->state().name + ": Download abgebrochen");
    }
}

SessionSpeechModel::Task<SpeechModelDownload> SessionSpeechModel::speechModelDownload()
{
    KELVANE_ENTER_STRAND(executor_, speechModelDownload());
    co_return download().value_or(SpeechModelDownload{});
}

SessionSpeechModel::Task<SpeechModelDownload> SessionSpeechModel::installSpeechModel(std::string name)
{
    KELVANE_ENTER_STRAND(executor_, installSpeechModel(std::move(name)));
    if (!installer_) {
        auto ended = [this, owner = config_.owner, executor = executor_](const SpeechModelDownload& state) {
            if (state.running) return;
            asio::post(executor, [this, owner, state] {
                // The area lives as long as its owner.
                auto alive = owner.lock();
                if (!alive) return;
                if (state.cancelled) {
                    host_.systemHint(speechDownloadHint, std::nullopt);
                } else if (state.error) {
                    host_.systemHint(speechDownloadHint,
                                     "Sprachmodell " + state.name + " nicht geladen: " + *state.error);
                } else {
                    host_.systemHint(speechDownloadHint, std::nullopt);
                    // Named only once it is there: a failed download leaves the model in use as
                    // the one the recognizer takes.
                    host_.saveSettings([&](AppSettings& settings) { settings.whisperModel = state.name; });
                    host_.note(LogLevel::info,
                               "Sprachmodell " + state.name + " installiert, gilt ab dem nächsten Start des Zuhörens");
                }
            });
        };
        auto install = config_.install ? config_.install : SpeechModelInstaller::fromHub(config_.folder);
        installer_ = std::make_shared<SpeechModelInstaller>(std::move(install), std::move(ended));
    }
    auto state = installer_->start(name);
    unfinished_.reset();
    host_.note(LogLevel::info, "Sprachmodell " + state.name + " wird geladen");
    co_return state;
}

} // namespace kelvane
