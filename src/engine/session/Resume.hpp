#pragma once

// What the desktop window remembers of a session across a restart: whether it was live or
// paused, the speaker mode and the sermon language, and how the program ended. The window
// writes the state while it runs (ResumeRecorder) and, on the next start, turns the stored
// state into a plan (ResumeRules) that it carries out once the server has started.
//
// Thread safety: none; the window's model owns the recorder and uses it on its own thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/records/SessionInfo.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

struct ResumeState {
    bool live = false;
    bool paused = false;
    std::optional<std::string> speakerMode;
    // The sermon language code.
    std::string source = "de";
    // The sermon language was fixed, not detected automatically.
    bool sourceLocked = true;
    // Seconds since 1970; written as ISO 8601 in whole seconds.
    double savedAt = 0;
    // "update", "quit"; none while the program runs (or when it died).
    std::optional<std::string> ending;

    ResumeState() = default;
    ResumeState(const SessionInfo& status, double savedAt);

    // The fields whose change is written at once.
    bool sameSession(const ResumeState& other) const;
    bool operator==(const ResumeState&) const = default;
};

void to_json(JSON& j, const ResumeState& v);
void from_json(const JSON& j, ResumeState& v);

// The file resume-session.json in a folder.
class ResumeStore {
public:
    static constexpr const char* fileName = "resume-session.json";
    explicit ResumeStore(std::filesystem::path directory);

    const std::filesystem::path& path() const { return path_; }
    // None when there is no file; an unreadable file is kept aside and counts as none. Reads
    // the current form (every key but "speakerMode" and "ending" required, "savedAt" an ISO
    // 8601 time without fraction) and the older one ("savedAt" in seconds since 2001).
    std::optional<ResumeState> load() const;
    // Written atomically; false when the write failed. A state that is not live which cannot
    // be written removes the file instead, so no ended service is resumed.
    bool save(const ResumeState& state) const;
    // Why the last save failed (German, for the log); none after a save that worked.
    const std::optional<std::string>& lastError() const { return lastError_; }

private:
    std::filesystem::path path_;
    mutable std::optional<std::string> lastError_;
};

using ResumeStorePtr = std::shared_ptr<ResumeStore>;

struct ResumePlan {
    bool paused = false;
    std::optional<std::string> speakerMode;
    std::optional<SourceLanguage> lockSource;
    // "Update", "Beenden" or "Absturz oder Neustart".
    std::string reason;
    // Seconds since the state was saved, never below 0.
    double age = 0;
    bool operator==(const ResumePlan&) const = default;
};

namespace ResumeRules {
// A state saved more than this long ago is not resumed.
inline constexpr double maxAge = 21600;
// A state from up to this far in the future (a clock set back) still counts.
inline constexpr double maxAhead = 300;
// While live, an unchanged state is written again after this long, so the saved time stays
// recent.
inline constexpr double heartbeat = 60;
std::optional<ResumePlan> plan(const std::optional<ResumeState>& state, double now);
// Whether `state` differs from `old` in what is written at once, or is live and `old` is
// `heartbeat` old; `state`'s saved time and ending play no part.
bool needsWrite(const std::optional<ResumeState>& old, const ResumeState& state, double now);
} // namespace ResumeRules

class ResumeRecorder {
public:
    static constexpr double refresh = ResumeRules::heartbeat;

    explicit ResumeRecorder(ResumeStorePtr store);

    // The record found at creation.
    const std::optional<ResumeState>& stored() const { return stored_; }
    // Writes when the session changed, or when live and the last write is `refresh` old.
    bool observe(ResumeState state, double now);
    void finish(ResumeState state, const std::string& ending, double now);
    // The store's failure when it is not the one returned last time (a save that worked in
    // between counts as a change): each failure is told once.
    std::optional<std::string> takeFailure();

private:
    ResumeStorePtr store_;
    std::optional<std::string> toldFailure_;
    std::optional<ResumeState> stored_;
    std::optional<ResumeState> written_;
};

} // namespace kelvane
