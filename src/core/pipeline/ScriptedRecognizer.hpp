#pragma once

// A speech recognizer that does not listen: it replays a scripted transcript in step with
// the times of the audio it is given, so the rest of the pipeline runs on known text.
// Events are released by stream time (chunk time plus duration), never by the wall clock;
// after each chunk it reports how far it has listened: that time less its latency.
//
// Immutable after construction; every recognize() call runs its own task on the executor
// given here, so one recognizer can serve several streams, also at once.

#include <filesystem>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/pipeline/ScriptedTranscript.hpp"
#include "core/pipeline/SpeechRecognizer.hpp"

namespace kelvane {

class ScriptedRecognizer final : public SpeechRecognizer {
public:
    // `latency`: seconds added to every event's release time. `generatesPartials`: make
    // word-by-word partials for entries that bring none.
    ScriptedRecognizer(boost::asio::any_io_executor executor, ScriptedTranscript transcript, double latency,
                       bool generatesPartials);
    // Loads the transcript as ScriptedTranscript::load does, with its errors.
    ScriptedRecognizer(boost::asio::any_io_executor executor, const std::filesystem::path& file, double latency,
                       bool generatesPartials);

    std::string name() const override { return "Skript"; }
    // Language and contextual strings are ignored. The stream is unbounded; it ends with
    // `ended` when the audio ends or the consumer stops reading.
    AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk> audio, const SourceLanguage& language,
                                            std::vector<std::string> contextualStrings) override;

    const ScriptedTranscript& transcript() const { return transcript_; }
    double latency() const { return latency_; }
    bool generatesPartials() const { return generatesPartials_; }

    struct Scheduled {
        double due; // stream time at which the event is released
        RecognitionEvent event;
        bool operator==(const Scheduled&) const = default;
    };
    // What one recognition releases, in release order.
    std::vector<Scheduled> schedule() const;

private:
    boost::asio::any_io_executor executor_;
    ScriptedTranscript transcript_;
    double latency_;
    bool generatesPartials_;
};

} // namespace kelvane
