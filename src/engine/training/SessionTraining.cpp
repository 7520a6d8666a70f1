/*
 * Reads and replaces the training data and translates a single test sentence, all on the session's
 * strand. The three role methods switch to that strand and hand over to current(), replace() and
 * translate(). Those work through host_ and keep no state here. A test sentence is checked,
 * corrected and matched first; the finished request then goes to the translators one after another
 * until one of them ends its stream without an error.
 */
#include "engine/training/SessionTraining.hpp"

#include <exception>
#include <optional>

#include "core/control/ControllerError.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/text/GlossaryIndex.hpp"
#include "core/text/MisheardCorrector.hpp"
#include "core/translation/ExampleIndex.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

SessionTraining::Task<TrainingData> SessionTraining::training()
{
    KELVANE_ENTER_STRAND(strand_, training());
    co_return current();
}

SessionTraining::Task<void> SessionTraining::setTraining(TrainingData data)
{
    KELVANE_ENTER_STRAND(strand_, setTraining(std::move(data)));
    replace(data);
}

SessionTraining::Task<TrainingTranslation> SessionTraining::trainingTranslate(std::string text, std::string language)
{
    KELVANE_ENTER_STRAND(strand_, trainingTranslate(std::move(text), std::move(language)));
    co_return co_await translate(std::move(text), std::move(language));
}

const TrainingData& SessionTraining::current() const { return host_.trainingStore().data(); }

void SessionTraining::replace(const TrainingData& data)
{
    auto& store = host_.trainingStore();
    try {
        store.replace(data);
    } catch (const std::exception& e) {
        // The store kept what it had; the caller's answer says the change is not on disk.
        host_.note(LogLevel::error, std::string("Training nicht gespeichert: ") + e.what());
        throw;
    }
    // Reads back from the store instead of from `data`, so the host receives, and the log counts,
    // what the store now holds. After a throw above neither line runs.
    host_.examplesChanged(store.data().examples);
    host_.note(LogLevel::info, "Training: " + std::to_string(store.data().examples.size()) + " Beispiele, " +
                                   std::to_string(store.data().ignored.size()) + " ignoriert");
}

boost::asio::awaitable<TrainingTranslation> SessionTraining::translate(std::string text, std::string language)
{
    const SourceLanguage source = host_.source();
    const std::string checked = TrainingTranslation::checked(text, language, source);
    const auto entries = host_.glossaryEntries();
    // Glossary and examples are matched against the corrected text, so a misheard term can still
    // find its entry. The result carries both texts: `checked` as `text` and this one as
    // `corrected`.
    const std::string corrected = MisheardCorrector(entries).correct(checked, {}).text;
    const auto hits = GlossaryIndex(entries).matches(corrected);
    const ExampleIndex examples(host_.trainingStore().data().examples);
    const std::vector<std::string> targets{language};

    TranslationRequest request(0, corrected, source, targets, entries, {}, host_.translationHints(), hits);
    const auto& settings = host_.settings();
    request.fillerFilter = settings.fillerFilter;
    request.concise = settings.speed.concise;
    request.examples = examples.relevant(corrected, source, targets, exampleLimit);

    // The list is a local copy, so a change of settings during a wait below does not disturb the
    // loop.
    const auto chain = host_.translators();
    if (chain.empty()) throw ControllerError::unavailable("Kein Übersetzer verfügbar");
    std::optional<std::string> lastError;
    for (const auto& translator : chain) {
        const bool available = co_await translator->isAvailable(targets, source);
        if (!available) continue;
        std::string translation;
        // Carries the failure out of the try block for the log and the next round. `translation`
        // is declared per round too, so half a text from a failed translator cannot end up in
        // another one's result.
        std::optional<std::string> failed;
        try {
            auto stream = translator->translate(request);
            for (;;) {
                auto piece = co_await stream.next();
                if (!piece) break;
                // Assigns and does not append: the last piece for the language wins. Pieces "Good"
                // and then "Good morning" give "Good morning".
                if (piece->language == language) translation = piece->text;
            }
        } catch (const std::exception& e) {
            failed = e.what();
        }
        if (failed) {
            host_.note(LogLevel::warning, "Training: Testsatz mit " + translator->name() + " gescheitert: " + *failed);
            lastError = failed;
            continue;
        }
        host_.note(LogLevel::info, "Training: Testsatz mit " + translator->name() + " übersetzt (" +
                                       std::to_string(request.examples.size()) + " Beispiele)");
        TrainingTranslation result;
        result.text = checked;
        result.corrected = corrected;
        result.language = language;
        result.translation = std::move(translation);
        result.translator = translator->name();
        result.glossary = TrainingTranslation::glossaryTerms(corrected, entries);
        for (const auto& example : request.examples) result.examples.push_back(example.text);
        co_return result;
    }
    // Set when at least one available translator failed. If the first fails with "x" and the
    // second is not available, the caller reads "Übersetzung gescheitert: x"; if all were
    // unavailable, the line below answers.
    if (lastError) throw ControllerError::unavailable("Übersetzung gescheitert: " + *lastError);
    throw ControllerError::unavailable("Kein Übersetzer verfügbar");
}

} // namespace kelvane
