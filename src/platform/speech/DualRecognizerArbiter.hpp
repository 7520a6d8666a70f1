#pragma once

// The arbitration of one dual-recognizer run: which side leads, what of its text is
// published, when the lead moves. Its operations are synchronous and must run one at a
// time (the run's thread does that); the control's commands are queued onto `executor`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/pipeline/DualRecognizerControl.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/speech/SourceLanguageDetector.hpp"
#include "core/util/AsyncStream.hpp"
#include "platform/speech/DualRecognizer.hpp"

namespace kelvane {

class DualRecognizerArbiter final : public DualRecognizerControl::Arbiter,
                                    public std::enable_shared_from_this<DualRecognizerArbiter> {
public:
    // Bookkeeping of one recognizer.
    struct Side {
        std::string partialText;
        std::optional<double> partialFirstAt;
        double partialAt = 0;
        // Detector words of partialText an evaluation has consumed.
        int evaluatedWords = 0;
        int terminators = 0;
        // Detector words of finished utterances not yet consumed.
        std::vector<std::string> carry;
        // Leading spoken words of the utterance in progress left out when publishing.
        int skipWords = 0;
        double skipFrom = 0;
        // The unfinished text went out as a final when this side lost the lead.
        bool flushed = false;
        std::string lastFinalText;
        std::int64_t finals = 0;
        std::int64_t partials = 0;
        bool ended = false;
        double coveredUntil = 0;
        // Chunks this side's buffer pushed out because its recognizer fell behind.
        std::int64_t dropped = 0;
        // What the recognizer heard of the language (Whisper), not yet consumed: of the
        // utterance in progress, and of finished utterances, like partialText and carry.
        std::optional<SpokenLanguages> partialLanguages;
        std::vector<SpokenLanguages> carryLanguages;

        std::vector<std::string> pendingWords() const;
        std::vector<SpokenLanguages> pendingLanguages() const;
        void finalize(const std::string& text);
    };

    struct Settings {
        SourceLanguage start;
        double threshold = SourceLanguageDetector::defaultThreshold;
        int switchAfter = SourceLanguageDetector::defaultSwitchAfter;
        int minWords = 3;
        int trailerWords = 12;
    };

    DualRecognizerArbiter(const Settings& settings, AsyncStream<RecognitionEvent>::Continuation out,
                          DualRecognizer::OnSourceChange onSourceChange, DualRecognizer::Log log,
                          DualRecognizerControlPtr control, boost::asio::any_io_executor executor);

    // The control's commands: queued on `executor`, in call order.
    void setAuto(bool on) override;
    void setLock(std::optional<SourceLanguage> language) override;
    void select(SourceLanguage language) override;

    // First step of a run: takes over the control's flag and lock.
    void attach();
    void handle(const RecognitionEvent& event, const SourceLanguage& side);
    void sideEnded(const SourceLanguage& side);
    void countDropped(const SourceLanguage& side);
    // Summary line, `ended`, end of the output; idempotent.
    void finish();

    // The commands themselves, as run on the arbiter.
    void applyAuto(bool on);
    void applyLock(const std::optional<SourceLanguage>& language);
    void applySelect(const SourceLanguage& language);

    const SourceLanguage& leader() const { return leader_; }
    const Side& side(const SourceLanguage& language) const;
    const SourceLanguageDetector& detector() const { return detector_; }
    std::int64_t evaluations() const { return evaluations_; }
    std::int64_t switches() const { return switches_; }
    bool finished() const { return finished_; }

    // Helpers of the publishing rules, exposed for their tests.
    // The spoken words of `text` from position n on, joined by single spaces; n <= 0 keeps
    // the text as it is.
    static std::string dropWords(int n, const std::string& text);
    static int terminatorCount(const std::string& text);
    // One side's share of an evaluation's score. A recognizer that hears the language rates
    // the audio itself, which weighs more than its words: asked to write German, Whisper
    // writes German even for English speech. So the German side then scores minus its mean
    // German probability, the English side plus its mean English one; other sides score
    // their words.
    static double sideScore(const Side& side, const std::vector<std::string>& words, const SourceLanguage& language);

private:
    template <class F> void enqueue(F step);
    Side& sideOf(const SourceLanguage& s) { return s == SourceLanguage::en() ? english_ : german_; }
    void evaluate(bool force);
    void switchLeader(const SourceLanguage& next, const std::string& reason);

    SourceLanguageDetector detector_;
    SourceLanguage leader_;
    Side german_;
    Side english_;
    AsyncStream<RecognitionEvent>::Continuation out_;
    DualRecognizer::OnSourceChange onSourceChange_;
    DualRecognizer::Log log_;
    DualRecognizerControlPtr control_;
    int minWords_;
    int trailerWords_;
    std::int64_t evaluations_ = 0;
    std::int64_t switches_ = 0;
    bool finished_ = false;
    boost::asio::any_io_executor executor_;
};

using DualRecognizerArbiterPtr = std::shared_ptr<DualRecognizerArbiter>;

} // namespace kelvane
