#pragma once

#include <optional>
#include <string>
#include <variant>

namespace kelvane {

// How likely the audio behind a text is German and English, 0 … 1 each, as a recognizer that
// hears the language itself (Whisper) rates it. Recognizers that only transcribe give none.
struct SpokenLanguages {
    double german = 0;
    double english = 0;
    bool operator==(const SpokenLanguages&) const = default;
};

// What a recognizer yields. Times are on the axis of the audio chunks it was given.
struct RecognitionEvent {
    // Provisional text of the utterance being heard; `at` is the stream time the text has reached.
    struct Partial {
        std::string text;
        double at = 0;
        std::optional<SpokenLanguages> languages = std::nullopt;
        bool operator==(const Partial&) const = default;
    };
    // Settled text of one utterance.
    struct Final {
        std::string text;
        double start = 0;
        double end = 0;
        std::optional<SpokenLanguages> languages = std::nullopt;
        bool operator==(const Final&) const = default;
    };
    // Recognition is over; consumers treat it as the last event.
    struct Ended {
        bool operator==(const Ended&) const = default;
    };
    // The recognizer has listened up to `at` and has no new text. Pauses and lengths are
    // measured by how far the recognizer has listened, not by how far the input has run, so
    // a recognizer that falls behind the input never makes its own delay look like a pause.
    struct Progress {
        double at = 0;
        bool operator==(const Progress&) const = default;
    };

    std::variant<Partial, Final, Ended, Progress> value;

    static RecognitionEvent partial(std::string text, double at,
                                    std::optional<SpokenLanguages> languages = std::nullopt)
    {
        return {Partial{std::move(text), at, languages}};
    }
    static RecognitionEvent final(std::string text, double start, double end,
                                  std::optional<SpokenLanguages> languages = std::nullopt)
    {
        return {Final{std::move(text), start, end, languages}};
    }
    static RecognitionEvent ended() { return {Ended{}}; }
    static RecognitionEvent progress(double at) { return {Progress{at}}; }

    bool isEnded() const { return std::holds_alternative<Ended>(value); }
    bool isProgress() const { return std::holds_alternative<Progress>(value); }

    // The same event with `offset` seconds added to its times.
    RecognitionEvent shifted(double offset) const;

    // Same case, texts equal, times exactly equal.
    bool operator==(const RecognitionEvent&) const = default;
};

} // namespace kelvane
