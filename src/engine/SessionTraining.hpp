#pragma once

// The training data of the session (approved example translations, ignored suggestions, in
// training.json) and the training page's test sentence: corrected, matched against the
// glossary and the examples like a live sentence and translated by the session's translators
// in their order, without entering the pipeline (sentence number 0, no event, no voice).
//
// An area of the live session: it sees the session only through its Host, on the engine
// strand. While a test translation waits for a translator other session operations run; the
// request is built from the state read before the wait.

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/control/TrainingTranslation.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/translation/TrainingData.hpp"
#include "core/translation/Translator.hpp"
#include "engine/SessionHost.hpp"

namespace kelvane {

class TrainingStore;

class SessionTraining {
public:
    struct Host : SessionHost {
        virtual TrainingStore& trainingStore() = 0;
        virtual std::vector<GlossaryEntry> glossaryEntries() const = 0;
        virtual SourceLanguage source() const = 0;
        // The hints a live sentence's request carries now.
        virtual std::string translationHints() = 0;
        // The chain the settings make now, in its order.
        virtual std::vector<TranslatorPtr> translators() = 0;
        // Live translation takes these from its next sentence on.
        virtual void examplesChanged(const std::vector<TranslationExample>& examples) = 0;
    };

    // Examples handed to the translator for one test sentence.
    static constexpr int exampleLimit = 3;

    explicit SessionTraining(Host& host) : host_(host) {}

    const TrainingData& training() const;
    // Cleaned and stored; a failed write is logged, and the cleaned data stays in effect.
    void setTraining(const TrainingData& data);
    // ControllerError as TrainingTranslation::checked; unavailable "Kein Übersetzer verfügbar"
    // or "Übersetzung gescheitert: …" with the last translator's error.
    boost::asio::awaitable<TrainingTranslation> translate(std::string text, std::string language);

private:
    Host& host_;
};

} // namespace kelvane
