// The on-device translator as the session shows it, and its model's download on the operator's
// go. The download runs on a thread of its own (SpeechModelInstaller with the translator's
// offer); the translator reads the folder at each request, so a new model serves the next
// sentence without a restart.

#include <memory>
#include <string>

#include <boost/asio/post.hpp>

#include "core/control/ControllerError.hpp"
#include "core/edition/Edition.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/speech_model/SpeechModelInstaller.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* translationDownloadHint = "uebersetzungsmodell-download";

} // namespace

std::shared_ptr<OnDeviceTranslator> LiveSession::onDeviceTranslator() const
{
    if (!Edition::allowedAppleTranslation() || !config_.translatorMakers.apple) return nullptr;
    return std::dynamic_pointer_cast<OnDeviceTranslator>(config_.translatorMakers.apple());
}

void LiveSession::addOnDeviceStatus(SessionInfo& info)
{
    assertOnStrand();
    auto apple = onDeviceTranslator();
    if (!apple) return;
    const auto& catalog = *apple->catalog();
    OnDeviceTranslatorStatus status;
    status.name = apple->name();
    std::vector<std::string> codes;
    for (const auto& row : info.languages)
        if (row.code != service_.source.rawValue) codes.push_back(row.code);
    // One read of the folder for the rows and the installed list together.
    std::vector<OnDeviceModelInfo> installed;
    try {
        installed = catalog.installed();
        for (const auto& model : installed) status.installed.push_back(model.name);
        status.chosen = catalog.chosen().name;
    } catch (const std::exception& e) {
        status.problem = std::string("Modellordner nicht lesbar: ") + e.what();
    }
    const auto pairs = OnDeviceTranslator::status(installed, catalog, service_.source, codes);
    for (auto& row : info.languages)
        if (auto it = pairs.find(row.code); it != pairs.end())
            row.onDevice = std::string(OnDeviceTranslator::rawValue(it->second));
    if (auto problem = apple->problem()) status.problem = *problem;
    if (translationModels_) {
        status.download = translationModels_->state();
    } else if (!status.chosen.empty() && catalog.unfinished(status.chosen)) {
        // An earlier run's download: the next go resumes it.
        status.download.name = status.chosen;
        status.download.interrupted = true;
    }
    info.onDeviceTranslation = std::move(status);
}

LiveSession::Task<SpeechModelDownload> LiveSession::translationModelDownload()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::translationModelDownload);
    co_return translationModels_ ? translationModels_->state() : SpeechModelDownload{};
}

LiveSession::Task<void> LiveSession::cancelTranslationModel()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::cancelTranslationModel);
    if (translationModels_ && translationModels_->state().running) {
        translationModels_->cancel();
        note(LogLevel::info, "Übersetzungsmodell " + translationModels_->state().name + ": Download abgebrochen");
    }
}

LiveSession::Task<SpeechModelDownload> LiveSession::installTranslationModel(std::string name)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::installTranslationModel, std::move(name));
    auto apple = onDeviceTranslator();
    if (!apple) throw ControllerError::badRequest("Übersetzung auf diesem Rechner gibt es in dieser Ausgabe nicht");
    auto catalog = apple->catalog();
    if (name.empty()) name = catalog->chosen().name;
    if (!translationModels_) {
        std::weak_ptr<LiveSession> weak = weak_from_this();
        auto strand = strand_;
        auto ended = [weak, strand](const SpeechModelDownload& state) {
            // The window and the admin page follow the bar through the status they poll.
            if (state.running) return;
            asio::post(strand, [weak, state] {
                auto self = weak.lock();
                if (!self) return;
                if (state.cancelled) {
                    self->systemHint(translationDownloadHint, std::nullopt);
                } else if (state.error) {
                    self->systemHint(translationDownloadHint,
                                     "Übersetzungsmodell " + state.name + " nicht geladen: " + *state.error);
                } else {
                    self->systemHint(translationDownloadHint, std::nullopt);
                    self->note(LogLevel::info, "Übersetzungsmodell " + state.name + " installiert");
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
        translationModels_ = std::make_shared<SpeechModelInstaller>(std::move(install), std::move(ended), offer);
    }
    auto state = translationModels_->start(name);
    note(LogLevel::info, "Übersetzungsmodell " + state.name + " wird geladen");
    co_return state;
}

} // namespace kelvane
