#pragma once

// The training data of the session (approved example translations, ignored suggestions, in
// training.json) and the training page's test sentence: corrected, matched against the
// glossary and the examples like a live sentence and translated by the session's translators
// in their order, without entering the pipeline (sentence number 0, no event, no voice).
//
// An area of the live session and the session's TrainingController: a caller anywhere reaches
// it through the session's role table, and each role operation enters the session's strand
// first. It sees the session only through its Host, on that strand. While a test translation
// waits for a translator other session operations run; the request is built from the state
// read before the wait.

#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include "core/control/TrainingController.hpp"
#include "core/control/TrainingTranslation.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/translation/TrainingData.hpp"
#include "core/translation/Translator.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class TrainingStore;

class SessionTraining final : public TrainingController {
public:
    using Strand = boost::asio::strand<boost::asio::any_io_executor>;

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

    // `strand` is the session's: the host is called on it only.
    SessionTraining(Host& host, Strand strand) : host_(host), strand_(std::move(strand)) {}

    // The role, from any executor; each enters the strand first.
    Task<TrainingData> training() override;
    Task<void> setTraining(TrainingData data) override;
    Task<TrainingTranslation> trainingTranslate(std::string text, std::string language) override;

    // The same on the strand.
    const TrainingData& current() const;
    // Cleaned and stored; a failed write is logged, and the cleaned data stays in effect.
    void replace(const TrainingData& data);
    // ControllerError as TrainingTranslation::checked; unavailable "Kein Übersetzer verfügbar"
    // or "Übersetzung gescheitert: …" with the last translator's error.
    boost::asio::awaitable<TrainingTranslation> translate(std::string text, std::string language);

private:
    Host& host_;
    Strand strand_;
};

} // namespace kelvane
