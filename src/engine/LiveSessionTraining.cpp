// The session's side of the training page (SessionTraining): its training store, glossary,
// source, hints and translators, and the three controller operations on the strand.
#include "core/translation/TranslationCoordinator.hpp"
#include "engine/LiveSession.hpp"
#include "engine/LiveSessionHost.hpp"
#include "engine/SessionTraining.hpp"

namespace kelvane {

class LiveSession::TrainingHost final : public LiveSessionHost<SessionTraining::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    TrainingStore& trainingStore() override { return *session_.translationStores_.training; }
    std::vector<GlossaryEntry> glossaryEntries() const override { return session_.stores_.glossary.entries(); }
    SourceLanguage source() const override { return session_.service_.source; }
    std::string translationHints() override { return session_.updateTranslationContext(); }
    std::vector<TranslatorPtr> translators() override { return session_.makeTranslators().translators; }
    void examplesChanged(const std::vector<TranslationExample>& examples) override
    {
        if (session_.translation_.coordinator) session_.translation_.coordinator->setExamples(examples);
    }
};

SessionTraining& LiveSession::trainingArea()
{
    if (!training_) {
        trainingHost_ = std::make_shared<TrainingHost>(*this);
        training_ = std::make_shared<SessionTraining>(*trainingHost_);
    }
    return *training_;
}

LiveSession::Task<TrainingData> LiveSession::training()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::training);
    co_return trainingArea().training();
}

LiveSession::Task<void> LiveSession::setTraining(TrainingData data)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setTraining, std::move(data));
    trainingArea().setTraining(data);
}

LiveSession::Task<TrainingTranslation> LiveSession::trainingTranslate(std::string text, std::string language)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::trainingTranslate, std::move(text), std::move(language));
    co_return co_await trainingArea().translate(std::move(text), std::move(language));
}

} // namespace kelvane
