/*
 * Serves the download of the on-device translator's model by giving the download area a source
 * built from the translator's catalog. An install request enters the strand, asks for the
 * translator anew, settles the name and starts the area; status and cancel go to that same area.
 * The source's callbacks hold the catalog themselves, so they stay valid after the request that
 * made them has returned.
 */
#include "engine/speech_model/SessionTranslationModel.hpp"

#include <stop_token>
#include <utility>
#include <vector>

#include "core/control/ControllerError.hpp"
#include "core/util/StrandEntry.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

ModelDownloadArea::Config translationDownloads(SessionTranslationModel::Host& host, std::weak_ptr<const void> owner)
{
    ModelDownloadArea::Config downloads;
    downloads.hint = "uebersetzungsmodell-download";
    downloads.owner = std::move(owner);
    downloads.installed = [&host](const SpeechModelDownload& state) {
        host.note(LogLevel::info, "Übersetzungsmodell " + state.name + " installiert");
    };
    return downloads;
}

} // namespace

// config_ is declared before downloads_, so its owner is already in place here, while the
// parameter has been moved from.
SessionTranslationModel::SessionTranslationModel(Host& host, asio::any_io_executor executor, Config config)
    : config_(std::move(config)), downloads_(host, std::move(executor), translationDownloads(host, config_.owner))
{
}

std::optional<SpeechModelDownload> SessionTranslationModel::download() const { return downloads_.download(); }

SessionTranslationModel::Task<SpeechModelDownload> SessionTranslationModel::translationModelDownload()
{
    KELVANE_ENTER_STRAND(downloads_.executor(), translationModelDownload());
    co_return download().value_or(SpeechModelDownload{});
}

SessionTranslationModel::Task<void> SessionTranslationModel::cancel() { return downloads_.cancel(); }

SessionTranslationModel::Task<SpeechModelDownload> SessionTranslationModel::installTranslationModel(std::string name)
{
    KELVANE_ENTER_STRAND(downloads_.executor(), installTranslationModel(std::move(name)));
    auto translator = config_.translator ? config_.translator() : nullptr;
    if (!translator)
        throw ControllerError::badRequest("Übersetzung auf diesem Rechner gibt es in dieser Ausgabe nicht");
    auto catalog = translator->catalog();
    // An empty name means the catalog's choice. If that is empty too, the offer below holds no
    // names and the installer refuses the start.
    if (name.empty()) name = catalog->chosen().name;
    auto source = [catalog] {
        auto install = [catalog](const std::string& model, const SpeechModelInstaller::Progress& progress) {
            // This token can never ask for a stop: a cancel reaches the install through progress,
            // which throws at the next piece.
            catalog->install(model, progress, std::stop_token{});
        };
        auto names = [catalog]() -> std::vector<std::string> {
            auto chosen = catalog->chosen().name;
            if (chosen.empty()) return {};
            return {chosen};
        };
        return ModelDownloadArea::Source{std::move(install),
                                         SpeechModelInstaller::Offer{std::move(names), "Übersetzungsmodell"}};
    };
    co_return downloads_.start(name, source);
}

} // namespace kelvane
