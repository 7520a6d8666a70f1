/*
 * Puts the Whisper model's download on the session's strand, leaving the installer and its state
 * to downloads_. What it adds is the model's own part: a finished download's name goes into the
 * settings, and one found unfinished in the folder at construction is reported as interrupted
 * until an installer exists.
 */
#include "engine/speech_model/SessionSpeechModel.hpp"

#include <utility>

#include "core/settings/AppSettings.hpp"
#include "core/util/StrandEntry.hpp"
#include "platform/speech/WhisperModelAssets.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

SpeechModelDownload interruptedDownload(const std::string& name)
{
    SpeechModelDownload state;
    state.name = name;
    state.interrupted = true;
    return state;
}

// The handler keeps a reference to host, which must therefore outlive it; ModelDownloadArea calls
// it only while the owner can still be locked.
ModelDownloadArea::Config speechDownloads(SessionSpeechModel::Host& host, std::weak_ptr<const void> owner)
{
    ModelDownloadArea::Config downloads;
    downloads.hint = "modell-download";
    downloads.owner = std::move(owner);
    downloads.installed = [&host](const SpeechModelDownload& state) {
        // Named only once it is there: a failed download leaves the model in use as the one
        // the recognizer takes.
        host.saveSettings([&](AppSettings& settings) { settings.whisperModel = state.name; });
        host.note(LogLevel::info,
                  "Sprachmodell " + state.name + " installiert, gilt ab dem nächsten Start des Zuhörens");
    };
    return downloads;
}

} // namespace

// config_ has to be initialised before downloads_, since the owner is read from it after config
// was moved.
SessionSpeechModel::SessionSpeechModel(Host& host, asio::any_io_executor executor, Config config)
    : config_(std::move(config)), downloads_(host, std::move(executor), speechDownloads(host, config_.owner))
{
    // With an install function configured the folder is not examined, so no interrupted download
    // is reported.
    if (!config_.install) unfinished_ = WhisperModelAssets::unfinished(config_.folder);
}

std::optional<SpeechModelDownload> SessionSpeechModel::download() const
{
    if (auto state = downloads_.download()) return state;
    if (unfinished_) return interruptedDownload(*unfinished_);
    return std::nullopt;
}

SessionSpeechModel::Task<void> SessionSpeechModel::cancel() { return downloads_.cancel(); }

SessionSpeechModel::Task<SpeechModelDownload> SessionSpeechModel::speechModelDownload()
{
    KELVANE_ENTER_STRAND(downloads_.executor(), speechModelDownload());
    // Before any download the caller gets a default-constructed state, not an error.
    co_return download().value_or(SpeechModelDownload{});
}

SessionSpeechModel::Task<SpeechModelDownload> SessionSpeechModel::installSpeechModel(std::string name)
{
    KELVANE_ENTER_STRAND(downloads_.executor(), installSpeechModel(std::move(name)));
    // Called inside start, and only while no installer exists; a configured install takes the
    // place of the hub's.
    auto source = [this] {
        auto install = config_.install ? config_.install : SpeechModelInstaller::fromHub(config_.folder);
        return ModelDownloadArea::Source{std::move(install), SpeechModelInstaller::Offer::speech()};
    };
    auto state = downloads_.start(name, source);
    unfinished_.reset();
    co_return state;
}

} // namespace kelvane
