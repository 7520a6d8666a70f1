// The mock session's training data and test sentence: in memory, as the live session keeps
// them but without a file and with the test translator's marked text.
#include "core/text/MisheardCorrector.hpp"
#include "core/translation/ExampleIndex.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "scripted/MockSessionController.hpp"

namespace kelvane {

MockSessionController::Task<TrainingData> MockSessionController::training()
{
    KELVANE_ENTER_STRAND(strand_, training());
    co_return trainingData_;
}

MockSessionController::Task<void> MockSessionController::setTraining(TrainingData data)
{
    KELVANE_ENTER_STRAND(strand_, setTraining(std::move(data)));
    // What is kept is the sanitized form, so the logged count and later translations go by the
    // examples left after that step.
    trainingData_ = data.sanitized();
    log(LogLevel::info, "Training: " + std::to_string(trainingData_.examples.size()) + " Beispiele");
}

// Runs one sentence through the chain: check, correction by the glossary, search for examples,
// then an approved translation or the test translator's text. Each later step works on the
// corrected text, not on the raw input.
MockSessionController::Task<TrainingTranslation> MockSessionController::trainingTranslate(std::string text,
                                                                                          std::string language)
{
    KELVANE_ENTER_STRAND(strand_, trainingTranslate(std::move(text), std::move(language)));
    TrainingTranslation result;
    result.text = TrainingTranslation::checked(text, language, source_);
    result.corrected = MisheardCorrector(glossary_).correct(result.text, {}).text;
    const auto examples = ExampleIndex(trainingData_.examples).relevant(result.corrected, source_, {language}, 3);
    const std::string phrase = ExampleIndex::normalized(result.corrected);
    std::optional<std::string> approved;
    // An example counts as the same sentence when both normalized forms are equal. The first such
    // example ends the search even if it has no translation into the wanted language; approved
    // then stays empty and the test translator's text is used.
    for (const auto& example : examples)
        if (ExampleIndex::normalized(example.text) == phrase) {
            if (const auto it = example.translations.find(language); it != example.translations.end())
                approved = it->second;
            break;
        }
    result.language = language;
    // The argument of value_or is evaluated first, so the test translator also runs when an
    // approved translation wins.
    result.translation = approved.value_or(FakeTranslator::output(result.corrected, language));
    result.translator = "Attrappe";
    result.glossary = TrainingTranslation::glossaryTerms(result.corrected, glossary_);
    // Every example found is reported, not just the one whose translation was taken.
    for (const auto& example : examples) result.examples.push_back(example.text);
    co_return result;
}

} // namespace kelvane
