#include "engine/speech_model/SessionTranslationModel.hpp"

#include <stop_token>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "core/control/ControllerError.hpp"
#include "core/util/StrandEntry.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* translationDownloadHint = "uebersetzungsmodell-download";

} // namespace

SessionTranslationModel::SessionTranslationModel(Host& host, asio::any_io_executor executor, Config config)
    : host_(host), executor_(std::move(executor)), config_(std::move(config))
{
}

std::optional<SpeechModelDownload> SessionTranslationModel::download() const
{
    if (installer_) return installer_->state();
    return std::nullopt;
}

SessionTranslationModel::Task<SpeechModelDownload> SessionTranslationModel::translationModelDownload()
{
    KELVANE_ENTER_STRAND(executor_, translationModelDownload());
    co_return download().value_or(SpeechModelDownload{});
}

SessionTranslationModel::Task<void> SessionTranslationModel::cancel()
{
    KELVANE_ENTER_STRAND(executor_, cancel());
    if (installer_ && installer_->state().running) {
        installer_->cancel();
        host_.note(LogLevel::info, "Übersetzungsmodell " + installer_->state().name + ": Download abgebrochen");
    }
}

SessionTranslationModel::Task<SpeechModelDownload> SessionTranslationModel::installTranslationModel(std::string name)
{
    KELVANE_ENTER_STRAND(executor_, installTranslationModel(std::move(name)));
    auto translator = config_.translator ? config_.translator() : nullptr;
    if (!translator)
        throw ControllerError::badRequest("Übersetzung auf diesem Rechner gibt es in dieser Ausgabe nicht");
    auto catalog = translator->catalog();
    if (name.empty()) name = catalog->chosen().name;
    if (!installer_) {
        auto ended = [this, owner = config_.owner, executor = executor_](const SpeechModelDownload& state) {
            // The window and the admin page follow the bar through the status they poll.
            if (state.running) return;
            asio::post(executor, [this, owner, state] {
                // The area lives as long as its owner.
                auto alive = owner.lock();
                if (!alive) return;
                if (state.cancelled) {
                    host_.systemHint(translationDownloadHint, std::nullopt);
                } else if (state.error) {
                    host_.systemHint(translationDownloadHint,
                                     "Übersetzungsmodell " + state.name + " nicht geladen: " + *state.error);
                } else {
                    host_.systemHint(translationDownloadHint, std::nullopt);
                    host_.note(LogLevel::info, "Übersetzungsmodell " + state.name + " installiert");
                }
            });
        };
        auto install = [catalog](const std::string& model, const SpeechModelInstaller::Progress& progress) {
            catalog->install(model, progress, std::stop_token{});
        };
        auto offer = SpeechModelInstaller::Offer{[catalog]() -> std::vector<std::string> {
                                                     auto chosen = catalog->chosen().name;
                                                     if (chosen.empty()) return {};
                                                     return {chosen};
                                                 },
                                                 "Übersetzungsmodell"};
        installer_ = std::make_shared<SpeechModelInstaller>(std::move(install), std::move(ended), offer);
    }
    auto state = installer_->start(name);
    host_.note(LogLevel::info, "Übersetzungsmodell " + state.name + " wird geladen");
    co_return state;
}

} // namespace kelvane
