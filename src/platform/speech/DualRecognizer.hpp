#pragma once

// Runs a German and an English recognizer side by side on the same audio and publishes the
// text of one of them, the leader. An arbiter scores both sides' words (or, from recognizers
// that hear the language, such as Whisper, how German and how English the audio sounds) and
// hands the lead over when the scores point at the other language often enough; it closes the old
// leader's unfinished text and leaves out the words of the new leader that the old one
// already covered. Each switch is logged, recorded in the control and announced.
//
// Each run works on a thread of its own (the arbiter's operations run there one at a time);
// the value itself may be copied, copies share the control.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/pipeline/DualRecognizerControl.hpp"
#include "core/pipeline/SpeechRecognizer.hpp"
#include "core/records/AssetReport.hpp"

namespace kelvane {

class DualRecognizer final : public SpeechRecognizer {
public:
    // Both callables may be called from any thread and must not wait for the recognizer.
    using Log = std::function<void(const std::string&)>;
    using OnSourceChange = std::function<void(const SourceLanguage&)>;
    using Progress = std::function<void(double)>;
    using Control = DualRecognizerControl;

    DualRecognizer(SpeechRecognizerPtr german, SpeechRecognizerPtr english, bool autoSwitch,
                   OnSourceChange onSourceChange, Log log);
    // Two on-device recognizers ("Apple Speech") sharing `log`, each taking the Whisper model
    // `whisperModel` first where it serves its language (empty: the largest).
    DualRecognizer(bool fastResults, bool autoSwitch, OnSourceChange onSourceChange, Log log,
                   const std::string& whisperModel = {});

    std::string name() const override { return "Apple Speech de+en"; }
    // What recognises the two languages on this system, as a person reads it: "Whisper base
    // de+en", or each side with its language ("Whisper base de + PocketSphinx en"). Reads the
    // model folders.
    std::string engine() const;
    const DualRecognizerControlPtr& control() const { return control_; }

    // Reports of the on-device sides, German first; other recognizers contribute nothing.
    // A side without a model is logged, so the session can choose the single recognizer.
    std::vector<AssetReport> prepare(const Progress& progress = {}) const;
    // prepare() on a thread of its own, resuming the caller on its executor.
    boost::asio::awaitable<std::vector<AssetReport>> prepareAsync(Progress progress = {}) const;

    // `language` is the starting leader; anything but "en" starts with "de". Without a model
    // for one of the on-device sides it logs that and yields only `ended`, rather than
    // arbitrating half-blind.
    AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk> audio, const SourceLanguage& language,
                                            std::vector<std::string> contextualStrings) override;

    // Tuning; the initializers always set these values.
    double threshold = 0.4;
    int switchAfter = 2;
    // Pending words needed for an ordinary evaluation.
    int minWords = 3;
    // Pending words of the non-leader that force an evaluation.
    int trailerWords = 12;
    // Unread chunks each side may fall behind before the oldest are dropped.
    static constexpr std::size_t sideBuffer = 300;

private:
    // The line for a side whose model is missing, or nothing.
    std::optional<std::string> missingModel(const SpeechRecognizerPtr& side, const SourceLanguage& language) const;

    SpeechRecognizerPtr german_;
    SpeechRecognizerPtr english_;
    DualRecognizerControlPtr control_;
    OnSourceChange onSourceChange_;
    Log log_;
};

} // namespace kelvane
