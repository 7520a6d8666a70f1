#pragma once

// Reads and writes `training.json`. A plain value without a lock; the live session is its one
// owner and writer.

#include <filesystem>
#include <optional>

#include "core/translation/TrainingData.hpp"

namespace kelvane {

class TrainingStore {
public:
    explicit TrainingStore(std::filesystem::path url);
    // The store of "training.json" in the folder of `file`.
    static TrainingStore nextTo(const std::filesystem::path& file);

    const std::filesystem::path& url() const { return url_; }
    const TrainingData& data() const { return data_; }

    // Never fails: a missing, unreadable or malformed file gives empty data (a broken file is
    // copied aside before the next write replaces it). Examples stored without an id get one
    // derived from their sentence, written back once, so the id stays the same on every load.
    void load();
    // The cleaned data is written atomically and becomes the store's. Throws WriteError,
    // StoreLimitError (longer than load() reads; nothing written) or EncodeError; the store keeps
    // its old data then.
    void replace(const TrainingData& data);

    // What the last load() found wrong with the file, for the session's log; none when it was
    // read whole or was missing.
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }
    // Where a broken file was copied before it was written over, once that happened.
    const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }

    // The id an example without one gets: a UUID-formed digest of its source and text.
    static std::string stableExampleID(std::string_view source, std::string_view text);

private:
    void write();
    void copyAsideBroken();

    std::filesystem::path url_;
    TrainingData data_;
    // The file at url_ failed to load and has not been copied aside yet.
    bool brokenOnDisk_ = false;
    std::optional<std::filesystem::path> keptAside_;
    std::optional<std::string> loadProblem_;
};

} // namespace kelvane
