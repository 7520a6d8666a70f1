// The session's side of the training area (SessionTraining, the session's TrainingController):
// its training store, glossary, source, hints and translators.
#include "core/translation/TranslationCoordinator.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/training/SessionTraining.hpp"

namespace kelvane {

// Gives the training area access to the session's examples, glossary, source language and
// translators, and carries changed examples back into the running translation.
class LiveSession::Areas::TrainingHost final : public LiveSessionHost<SessionTraining::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    // Dereferences the store that constructTranslationStores fills, so that has to run before the
    // first call.
    TrainingStore& trainingStore() override { return *session_.translationStores_.training; }
    std::vector<GlossaryEntry> glossaryEntries() const override { return session_.stores_.glossary.entries(); }
    SourceLanguage source() const override { return session_.service_.source; }
    std::string translationHints() override { return session_.updateTranslationContext(); }
    // Unless the configuration supplies translators, each call builds a new chain, whose Claude
    // usage is booked into the session's token store.
    std::vector<TranslatorPtr> translators() override { return session_.makeTranslators().translators; }
    void examplesChanged(const std::vector<TranslationExample>& examples) override
    {
        // Without a coordinator nothing is passed on; startCoordinator reads the examples from the
        // training store itself.
        if (session_.translation_.coordinator) session_.translation_.coordinator->setExamples(examples);
    }
};

void LiveSession::Areas::makeTrainingArea(LiveSession& session)
{
    trainingHost_ = std::make_shared<TrainingHost>(session);
    training_ = std::make_shared<SessionTraining>(*trainingHost_, session.strand_);
}

} // namespace kelvane
