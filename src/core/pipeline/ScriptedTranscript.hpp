#pragma once

// A prepared list of utterances with their times, replayed by ScriptedRecognizer.
// File form: a JSON array of entries (not an object), each with "text", "start", "end" and
// optionally "partials" (an array of {"text", "at"}).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ScriptedTranscript {
    struct Partial {
        std::string text;
        double at = 0; // seconds on the audio stream's axis
        bool operator==(const Partial&) const = default;
    };

    struct Entry {
        std::string text; // the final text of the utterance
        double start = 0;
        double end = 0;
        // Partial texts to show while the utterance is heard; absent means none given, which
        // is not the same as an empty list.
        std::optional<std::vector<Partial>> partials;

        Entry() = default;
        Entry(std::string text, double start, double end, std::optional<std::vector<Partial>> partials = std::nullopt)
            : text(std::move(text)), start(start), end(end), partials(std::move(partials))
        {
        }

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;

    // Throws FileError when the file cannot be read, DecodeError when it is no transcript.
    static ScriptedTranscript load(const std::filesystem::path& file);
    // Pretty-printed with sorted keys, written atomically.
    void save(const std::filesystem::path& file) const;

    bool operator==(const ScriptedTranscript&) const = default;
};

void to_json(JSON& j, const ScriptedTranscript::Partial& p);
void from_json(const JSON& j, ScriptedTranscript::Partial& p);
void to_json(JSON& j, const ScriptedTranscript::Entry& e);
void from_json(const JSON& j, ScriptedTranscript::Entry& e);
// The transcript is the bare array of its entries.
void to_json(JSON& j, const ScriptedTranscript& t);
void from_json(const JSON& j, ScriptedTranscript& t);

} // namespace kelvane
