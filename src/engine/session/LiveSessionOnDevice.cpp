// The on-device translator as the session shows it, and the session's side of its model's
// download (SessionTranslationModel, the session's TranslationModelController): its seam, the
// area made with the session, and the window's stop.

#include <memory>
#include <string>

#include "core/edition/Edition.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/speech_model/SessionTranslationModel.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

std::shared_ptr<OnDeviceTranslator> LiveSession::onDeviceTranslator() const
{
    // Null has three causes: the edition does not allow it, no maker is configured, or the maker's
    // translator is of another type and the cast below fails. Callers have to check.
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
    // The spoken language is not translated into itself, so it is left out of the pairs asked for.
    for (const auto& row : info.languages)
        if (row.code != service_.source.rawValue) codes.push_back(row.code);
    // One read of the folder for the rows and the installed list together.
    std::vector<OnDeviceModelInfo> installed;
    // A failing folder read becomes text in the status instead of ending the whole report. If just
    // chosen() throws, the installed list is already filled and still serves the rows below.
    try {
        installed = catalog.installed();
        for (const auto& model : installed) status.installed.push_back(model.name);
        status.chosen = catalog.chosen().name;
    } catch (const std::exception& e) {
        status.problem = std::string("Modellordner nicht lesbar: ") + e.what();
    }
    const auto pairs = OnDeviceTranslator::status(installed, catalog, service_.source, codes);
    // Rows without a pair, such as the spoken language, keep their onDevice value untouched.
    for (auto& row : info.languages)
        if (auto it = pairs.find(row.code); it != pairs.end())
            row.onDevice = std::string(OnDeviceTranslator::rawValue(it->second));
    // Comes after the folder read, so a problem named by the translator itself replaces the
    // folder's message.
    if (auto problem = apple->problem()) status.problem = *problem;
    // A download the controller knows of takes precedence; leftovers on disk are looked at just
    // when there is none.
    if (auto download = areas_->translationModel_->download()) {
        status.download = std::move(*download);
    } else if (!status.chosen.empty() && catalog.unfinished(status.chosen)) {
        // An earlier run's download: the next go resumes it.
        status.download.name = status.chosen;
        status.download.interrupted = true;
    }
    info.onDeviceTranslation = std::move(status);
}

class LiveSession::Areas::TranslationModelHost final : public LiveSessionHost<SessionTranslationModel::Host> {
public:
    using LiveSessionHost::LiveSessionHost;
};

void LiveSession::Areas::makeTranslationModel(LiveSession& session)
{
    // Made before the model, which is given a reference to it.
    translationModelHost_ = std::make_shared<TranslationModelHost>(session);
    SessionTranslationModel::Config setup;
    // Asked through a function, so the translator is fetched when needed and not fixed at this
    // point. The lambda refers to the session and does not keep it alive.
    setup.translator = [&session] { return session.onDeviceTranslator(); };
    // Weak, so the model does not own the session that owns it. The session must already be held
    // by a shared_ptr here, or this pointer would be empty.
    setup.owner = session.weak_from_this();
    translationModel_ =
        std::make_shared<SessionTranslationModel>(*translationModelHost_, session.strand_, std::move(setup));
}

LiveSession::Task<void> LiveSession::cancelTranslationModel() { return areas_->translationModel_->cancel(); }

} // namespace kelvane
