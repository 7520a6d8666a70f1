#pragma once

// Where the Whisper models live: ggml files `ggml-<name>.bin` in the data directory's `models`
// folder (the folder that also holds further PocketSphinx models). Names are the sizes tiny,
// base, small, medium, large-v3 (and large, large-v1, large-v2), each also as `.en` (English
// only) and quantised `-q5_1`, `-q8_0`. The recognizer takes the largest model that serves the
// language: multilingual for every language Whisper knows, the `.en` forms for English too;
// a model named by the operator (preferring()) comes first where it serves the language.
//
// Immutable after construction; safe to share between threads.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/records/SourceLanguage.hpp"

namespace kelvane {

struct WhisperModelFile {
    std::filesystem::path path;
    // The name between "ggml-" and ".bin", e.g. "base", "small.en-q5_1".
    std::string name;
    // Size class: "tiny" … "large-v3".
    std::string size;
    bool multilingual = true;
    bool operator==(const WhisperModelFile&) const = default;
};

class WhisperModels {
public:
    explicit WhisperModels(std::filesystem::path folder);

    // The data directory's `models`.
    static const WhisperModels& standard();

    const std::filesystem::path& folder() const { return folder_; }
    // The same folder, where find() takes the model `name` ("tiny", "base.en", …) first when it
    // is there, serves the language and passes the check; else the largest, as without a
    // name. Empty: no model comes first.
    WhisperModels preferring(std::string name) const;
    const std::string& preferred() const { return preferred_; }

    // The preferred model, else the largest usable one for the language, or nothing (also for languages Whisper does
    // not know). A file that fails the structure check is skipped.
    std::optional<WhisperModelFile> find(const SourceLanguage& language) const;
    // Every model file present, largest first.
    std::vector<WhisperModelFile> all() const;

    // Whisper's language code for a source language ("pt-PT" -> "pt"), or nothing.
    static std::optional<std::string> whisperLanguage(const SourceLanguage& language);
    // The file name a model name gets: "base" -> "ggml-base.bin". Nothing for names that are
    // no model name (so a name from the environment never becomes a path of its own).
    static std::optional<std::string> fileName(const std::string& name);
    // Parses "ggml-<name>.bin".
    static std::optional<WhisperModelFile> parse(const std::filesystem::path& path);

    // Reads the file's layout (header, filters, vocabulary, every tensor's size) without loading
    // it and throws SpeechModelError with a German text when it is not a complete ggml Whisper
    // model. whisper.cpp itself accepts a file cut inside its last tensor.
    static void check(const std::filesystem::path& path);

    // The model downloaded when none is present: KELVANELIVE_WHISPER_MODEL, default the standard
    // one (SpeechModelController::standard).
    static std::string chosenDownload();
    // "Sprachmodell für de fehlt: ggml-base-q8_0.bin in <folder> ablegen".
    std::string missingText(const SourceLanguage& language) const;

private:
    std::filesystem::path folder_;
    std::string preferred_;
};

} // namespace kelvane
