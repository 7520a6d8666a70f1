/*
 * Keeps a small record of the session on disk and decides at the next start what of it to take up
 * again. The recorder loads the record once when it is built, then compares each observed state
 * with the last one it knows to be written and saves only when the rules ask for it. From a loaded
 * record the rules make a plan, or none if the session was not live or the record's age is out of
 * range. Failed reads and writes do not throw: a load gives none, and a save leaves its error in
 * the store, where the recorder picks it up.
 */
#include "engine/session/Resume.hpp"

#include <cmath>
#include <iostream>

#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

// A pause counts only in a live session, so a pause flag left over in an ended one is stored as
// false and does not look like a change to sameSession.
ResumeState::ResumeState(const SessionInfo& status, double savedAt_)
    : live(status.live), paused(status.live && status.paused), source(status.source.rawValue),
      sourceLocked(!status.sourceAuto), savedAt(savedAt_)
{
    if (status.speaker) speakerMode = status.speaker->mode;
}

// The saved time and the ending are left out because they differ from write to write; with them
// in, an unchanged session would count as changed at each observation. operator== does compare
// them.
bool ResumeState::sameSession(const ResumeState& other) const
{
    return live == other.live && paused == other.paused && speakerMode == other.speakerMode && source == other.source &&
           sourceLocked == other.sourceLocked;
}

void to_json(JSON& j, const ResumeState& v)
{
    j = JSON::object();
    j["live"] = v.live;
    j["paused"] = v.paused;
    json::put(j, "speakerMode", v.speakerMode);
    j["source"] = v.source;
    j["sourceLocked"] = v.sourceLocked;
    j["savedAt"] = isotime::format(v.savedAt);
    json::put(j, "ending", v.ending);
}

namespace {

// The older form's dates count from 2001-01-01 00:00:00 UTC.
constexpr double resumeOlderEpoch = 978'307'200;
// The years the written form can hold, 1970 to 9999.
constexpr double resumeLatest = 253'402'300'799;

// The older form: {"savedAt": seconds since 2001, "paused", "speakerMode"}, written by the
// updater of an earlier version just before it relaunched the program.
std::optional<ResumeState> olderResumeState(const JSON& j)
{
    if (!j.is_object()) return std::nullopt;
    const JSON* saved = json::member(j, "savedAt");
    const JSON* paused = json::member(j, "paused");
    if (!saved || !saved->is_number() || !paused || !paused->is_boolean()) return std::nullopt;
    const JSON* mode = json::member(j, "speakerMode");
    if (mode && !mode->is_null() && !mode->is_string()) return std::nullopt;
    // Whole seconds, as the written form keeps them.
    const double at = std::floor(resumeOlderEpoch + saved->get<double>());
    // A number of 700000000 gives 1678307200 and passes; -978307201 gives -1, before 1970, and is
    // refused.
    if (!std::isfinite(at) || at < 0 || at > resumeLatest) return std::nullopt;
    ResumeState v;
    // The older form has no keys for these, so they are filled in: the record counts as live, the
    // unlocked language makes plan() set no lockSource, and the ending gives the reason "Update".
    v.live = true;
    v.paused = paused->get<bool>();
    if (mode && mode->is_string()) v.speakerMode = mode->get<std::string>();
    v.source = "de";
    v.sourceLocked = false;
    v.savedAt = at;
    v.ending = "update";
    return v;
}

} // namespace

void from_json(const JSON& j, ResumeState& v)
{
    // Read into a local first, so a missing or wrong key throws before the caller's object has
    // been touched.
    ResumeState read;
    read.live = json::require<bool>(j, "live");
    read.paused = json::require<bool>(j, "paused");
    read.speakerMode = json::optional<std::string>(j, "speakerMode");
    read.source = json::require<std::string>(j, "source");
    read.sourceLocked = json::require<bool>(j, "sourceLocked");
    const auto at = isotime::parse(json::require<std::string>(j, "savedAt"));
    // The same exception type as for a key of the wrong form, so load() goes on to try the older
    // form.
    if (!at) throw DecodeError("savedAt", "ISO-8601-Zeit ohne Bruchteile erwartet");
    read.savedAt = *at;
    read.ending = json::optional<std::string>(j, "ending");
    v = std::move(read);
}

ResumeStore::ResumeStore(std::filesystem::path directory) : path_(std::move(directory) / fileName)
{
    removeStaleTemporaries(path_);
}

std::optional<ResumeState> ResumeStore::load() const
{
    try {
        auto text = readStoreFile(path_, storeFileLimit);
        if (!text) return std::nullopt;
        const JSON document = json::parse(*text);
        // Only a record whose keys do not fit is tried as the older form; text that is no JSON
        // goes straight to the outer handler. If the older form does not fit either, the first
        // error is thrown on, so the log names what the current form lacked.
        try {
            return document.get<ResumeState>();
        } catch (const DecodeError&) {
            if (auto older = olderResumeState(document)) return older;
            throw;
        }
    } catch (const std::exception& e) {
        // The error code keeps this check from throwing inside the handler.
        std::error_code ignored;
        if (std::filesystem::exists(path_, ignored)) {
            auto aside = keepAside(path_, "broken");
            std::cerr << "Fortsetzungsdatei unlesbar (" << text::toValidUTF8(e.what())
                      << "), beiseitegelegt: " << aside.string() << "\n";
        }
        return std::nullopt;
    }
}

bool ResumeStore::save(const ResumeState& state) const
{
    try {
        writeFileAtomically(path_, json::dump(JSON(state)), 0600, 0700);
        // Clearing the error lets takeFailure() tell the same failure again if it returns after a
        // save that worked.
        lastError_.reset();
        return true;
    } catch (const std::exception& e) {
        std::string line = std::string("Fortsetzungsdatei nicht geschrieben: ") + text::toValidUTF8(e.what());
        // The file on disk says what was written last; for a service that has ended since, that
        // would make the next start resume it. No file resumes nothing, and removing one needs
        // no room on a full disk.
        if (!state.live) {
            std::error_code error;
            // A file that was not there sets no error, so that case counts as removed too.
            std::filesystem::remove(path_, error);
            if (!error)
                line += "; ohne die Datei setzt der nächste Start nichts fort";
            else
                line += "; die alte Datei ließ sich nicht entfernen (" + error.message() +
                        "), der nächste Start kann eine beendete Sitzung fortsetzen";
        }
        std::cerr << line << "\n";
        lastError_ = std::move(line);
        // False even when the removal worked: the recorder then keeps its old record and tries
        // again at the next observation.
        return false;
    }
}

// A live, unchanged state last saved at 1000 is not written at 1059 but is at 1060. An ended,
// unchanged one is not written again however old it is.
bool ResumeRules::needsWrite(const std::optional<ResumeState>& old, const ResumeState& state, double now)
{
    if (!old || !old->sameSession(state)) return true;
    if (!state.live) return false;
    return now - old->savedAt >= heartbeat;
}

std::optional<ResumePlan> ResumeRules::plan(const std::optional<ResumeState>& state, double now)
{
    if (!state || !state->live) return std::nullopt;
    // Needed before the age test: with NaN both comparisons there would be false and the record
    // would pass.
    if (!std::isfinite(state->savedAt)) return std::nullopt;
    const double age = now - state->savedAt;
    // Both limits are included: an age of 21600 or -300 still counts, 21601 or -301 does not.
    if (age < -maxAhead || age > maxAge) return std::nullopt;
    ResumePlan plan;
    plan.paused = state->paused;
    // "auto" and an empty mode leave the plan without one, so the plan names only a mode that was
    // chosen.
    if (state->speakerMode && !state->speakerMode->empty() && *state->speakerMode != "auto")
        plan.speakerMode = state->speakerMode;
    if (state->sourceLocked) plan.lockSource = SourceLanguage::fromRawValue(state->source);
    // observe() clears the ending and only finish() sets one, so a program that died while live
    // leaves a record without it and gets the last reason.
    if (state->ending == "update")
        plan.reason = "Update";
    else if (state->ending == "quit")
        plan.reason = "Beenden";
    else
        plan.reason = "Absturz oder Neustart";
    plan.age = std::max(0.0, age);
    return plan;
}

ResumeRecorder::ResumeRecorder(ResumeStorePtr store) : store_(std::move(store))
{
    // stored_ stays as found at the start, while written_ moves on with each save that worked.
    // Without a store both stay empty and the other methods do nothing.
    if (store_) stored_ = store_->load();
    // The first observation compares with what the last run left: an unchanged, ended session
    // is not written again at every start.
    written_ = stored_;
}

std::optional<std::string> ResumeRecorder::takeFailure()
{
    if (!store_) return std::nullopt;
    auto failure = store_->lastError();
    // After a save that worked the error is none, which differs from the one told; that is
    // remembered and none is returned, so the next failure is told even if its text is the same.
    if (failure == toldFailure_) return std::nullopt;
    toldFailure_ = failure;
    return failure;
}

bool ResumeRecorder::observe(ResumeState state, double now)
{
    if (!store_) return false;
    if (!ResumeRules::needsWrite(written_, state, now)) return false;
    state.savedAt = now;
    state.ending.reset();
    // written_ stays as it was after a failed save, so the next call finds the same difference and
    // tries again.
    if (!store_->save(state)) return false;
    written_ = std::move(state);
    return true;
}

// Writes without asking needsWrite, because an unchanged session would otherwise not get its
// ending.
void ResumeRecorder::finish(ResumeState state, const std::string& ending, double now)
{
    if (!store_) return;
    state.savedAt = now;
    state.ending = ending;
    if (store_->save(state)) written_ = std::move(state);
}

} // namespace kelvane
