#pragma once

#include <string>
#include <variant>

namespace kelvane {

// What a recognizer yields. Times are on the axis of the audio chunks it was given.
struct RecognitionEvent {
    // Provisional text of the utterance being heard; `at` is the stream time the text has reached.
    struct Partial {
        std::string text;
        double at = 0;
        bool operator==(const Partial&) const = default;
    };
    // Settled text of one utterance.
    struct Final {
        std::string text;
        double start = 0;
        double end = 0;
        bool operator==(const Final&) const = default;
    };
    // Recognition is over; consumers treat it as the last event.
    struct Ended {
        bool operator==(const Ended&) const = default;
    };

    std::variant<Partial, Final, Ended> value;

    static RecognitionEvent partial(std::string text, double at) { return {Partial{std::move(text), at}}; }
    static RecognitionEvent final(std::string text, double start, double end)
    {
        return {Final{std::move(text), start, end}};
    }
    static RecognitionEvent ended() { return {Ended{}}; }

    bool isEnded() const { return std::holds_alternative<Ended>(value); }

    // The same event with `offset` seconds added to its times.
    RecognitionEvent shifted(double offset) const;

    // Same case, texts equal, times exactly equal.
    bool operator==(const RecognitionEvent&) const = default;
};

} // namespace kelvane
