#pragma once

// The cloud voices this application made itself: for which speaker card, when, and with
// whose consent. It is the proof that the application may delete a voice, and it survives
// restarts in "eleven-clones.json" (pretty-printed, sorted keys, ISO 8601 dates). An
// unreadable file is moved aside before the first write over it; the ledger starts empty.
//
// Thread safety: `mutex_` guards items_; readers get copies; a change is written from a copy
// before it replaces items_, `saveMutex_` keeping the changes in order.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct AppVoiceClone {
    std::string voiceID;
    std::string cardID;
    std::string name;
    double createdAt = 0;
    double consentAt = 0;
    double sampleSeconds = 0;
    bool operator==(const AppVoiceClone&) const = default;
};

void to_json(JSON& j, const AppVoiceClone& v);
void from_json(const JSON& j, AppVoiceClone& v);

class VoiceCloneLedger {
public:
    // `onSaveError` gets the reason of a failed write, before the change throws it.
    explicit VoiceCloneLedger(std::optional<std::filesystem::path> file,
                              std::function<void(const std::string&)> onSaveError = {});

    std::vector<AppVoiceClone> all() const;
    std::vector<AppVoiceClone> clones(std::string_view cardID) const;
    bool contains(std::string_view voiceID) const;
    std::optional<AppVoiceClone> entry(std::string_view voiceID) const;
    // Replaces an entry of the same voice, which moves to the end. Each change is on disk
    // before it counts: WriteError when it could not be written, and the ledger is unchanged.
    void add(AppVoiceClone clone);
    void remove(std::string_view voiceID);

    const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }
    // Something other than a file (a folder) stood in the file's place: nothing was read, and
    // no change can be kept.
    bool notAFile() const { return notAFile_; }

private:
    void change(const std::function<void(std::vector<AppVoiceClone>&)>& edit);

    const std::optional<std::filesystem::path> file_;
    const std::function<void(const std::string&)> onSaveError_;
    std::optional<std::filesystem::path> keptAside_;
    bool notAFile_ = false;
    mutable std::mutex mutex_;
    std::mutex saveMutex_;
    std::vector<AppVoiceClone> items_;
};

} // namespace kelvane
