/*
 * Decides when the cue director is asked and writes the text that describes the current situation
 * to it. cueDirectorRequest checks the settings, lets cueDirectorPacing choose a trigger and fills
 * the request; its changing part comes from cueDirectorPhase, which renders a snapshot of history,
 * cues, screen and last plan. Requests are tied to the pacing by id: started is called when one is
 * built, and cueDirectorFailed reports the end of a failed one.
 */
#include <algorithm>
#include <cstdio>

#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

namespace {

// The arguments go through C varargs, so strings must be passed as c_str() and types must fit the
// format. A formatting error gives an empty string.
template <class... Args> std::string cueDirectorFormat(const char* format, Args... args)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    // snprintf returns the length without the terminator: 63 characters still fit the buffer, 64
    // do not and need the second pass.
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    // One extra byte holds the terminator and is cut off again afterwards.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

const char* cueDirectorOccasion(CueDirectorRequest::Trigger trigger)
{
    switch (trigger) {
    case CueDirectorRequest::Trigger::sentenceEnd: return "a sentence ended";
    case CueDirectorRequest::Trigger::passage: return "a reference, verse number or name was just said";
    case CueDirectorRequest::Trigger::pacer: return "regular check while he speaks";
    case CueDirectorRequest::Trigger::overlay: return "a lower third just went on or off air";
    case CueDirectorRequest::Trigger::hunch: return "the fast guess above needs your check before it is shown";
    }
    return "";
}

// These words stand next to step ids in the text of the last plan, so they are fixed tokens rather
// than prose.
const char* cueDirectorWhenWord(CueDirectorStep::When when)
{
    switch (when) {
    case CueDirectorStep::When::immediately: return "jetzt";
    case CueDirectorStep::When::atStartRead: return "bei_beginn_lesen";
    case CueDirectorStep::When::inS: return "in_s";
    case CueDirectorStep::When::wait: return "warten";
    }
    return "";
}

} // namespace

// Returns a request when one is due and otherwise nothing. It changes the pacing state and uses up
// an id, so a returned request has to be sent or reported as failed.
std::optional<CueDirectorRequest> CuePlanner::cueDirectorRequest(double now)
{
    if (!settings.cueDirectorThinker || !cueDirectorAvailable || !allowed || paused || runningOrder.isEmpty()) {
        // A wish from a blocked phase is discarded, so it does not fire late once the director is
        // available again.
        cueDirectorWanted.reset();
        return std::nullopt;
    }
    const std::int64_t words = finalWords + partialWords;
    std::optional<CueDirectorRequest::Trigger> trigger;
    // Order of preference: the event just wished for, then one the pacing has waiting, then the
    // regular check. Later calls are skipped once one has agreed.
    if (cueDirectorWanted && cueDirectorPacing.want(*cueDirectorWanted, now, words))
        trigger = cueDirectorWanted;
    else if (const auto waiting = cueDirectorPacing.duePending(now, words))
        trigger = waiting;
    else if (cueDirectorPacing.want(CueDirectorRequest::Trigger::pacer, now, words))
        trigger = CueDirectorRequest::Trigger::pacer;
    // Cleared even if the pacing refused, so the same wish is not offered again on the next call.
    cueDirectorWanted.reset();
    if (!trigger) return std::nullopt;
    const std::int64_t id = nextCueDirectorID++;
    cueDirectorPacing.started(id, now, words);
    CueDirectorRequest request;
    request.id = id;
    request.at = now;
    request.trigger = *trigger;
    request.stable = cueDirectorStable;
    request.volatileText = cueDirectorPhase(now, *trigger);
    // Takes the last two sentences, for example indices 3 and 4 of five. The size check keeps the
    // unsigned subtraction from wrapping on a short history.
    for (std::size_t i = history.size() > 2 ? history.size() - 2 : 0; i < history.size(); ++i)
        request.context.push_back(history[i].text);
    if (!partialText.empty()) request.context.push_back(partialText);
    return request;
}

void CuePlanner::cueDirectorFailed(std::int64_t request) { cueDirectorPacing.finished(request); }

// Gives "id/part (detail)", with the detail taken from the passage, then the name, then the title.
// No id gives "?", and an id missing from the running order is returned bare.
std::string CuePlanner::cueDirectorLabel(const std::optional<std::string>& id,
                                         const std::optional<std::string>& partID) const
{
    if (!id) return "?";
    const RunningOrder::Entry* e = runningOrder.entryByID(*id);
    if (!e) return *id;
    std::string out = e->id;
    if (partID) out += "/" + *partID;
    std::string detail;
    if (auto s = runningOrder.passage(*id, partID))
        detail = *s;
    else if (e->name)
        detail = *e->name;
    else if (e->title)
        detail = *e->title;
    return out + " (" + detail + ")";
}

std::string CuePlanner::hunchLine(const Active& record) const
{
    const auto& c = record.cue;
    if (c.candidates.empty()) return "?";
    const auto& k = c.candidates.front();
    return cueDirectorLabel(k.id, k.partID) +
           cueDirectorFormat(" %.1f (%s)", k.confidence,
                             c.source == Cue::Source::cueDirector ? "your plan" : "fast guess");
}

// Names the part alone if there is one, otherwise the entry. A step for p2 in 12 seconds with
// confidence 0.8 reads "p2 in_s 12 s 0.80".
std::string CuePlanner::stepLine(const CueDirectorStep& step)
{
    std::string out = step.partID ? *step.partID : step.id;
    out += " ";
    out += cueDirectorWhenWord(step.when);
    if (step.inS) out += cueDirectorFormat(" %.0f s", *step.inS);
    out += " " + cueDirectorFormat("%.2f", step.confidence);
    return out;
}

// Collects the state as short text lines without changing anything. Times are given as ages
// relative to now, so now must use the same clock as the stored times.
CueDirectorPrompt::Snapshot CuePlanner::snapshot(double now, CueDirectorRequest::Trigger trigger) const
{
    CueDirectorPrompt::Snapshot z;
    for (const auto& s : history)
        if (now - s.t <= historySeconds) z.recentSentences.push_back({now - s.t, s.text});
    z.partial = partialText;
    for (const auto& a : active) {
        const auto& c = a.cue;
        // Sure cues are listed as on air and hunches separately; a cue of another level is left
        // out.
        if (c.level == Cue::Level::sure) {
            std::string line = "?";
            if (!c.candidates.empty() && c.candidates.front().id) {
                const auto& k = c.candidates.front();
                line = runningOrder.entryByID(*k.id) ? cueDirectorLabel(k.id, k.partID) : *k.id;
            }
            line += cueDirectorFormat(" since %.0f s", now - a.created);
            // wasRead is a fraction, so 0.4 is printed as "read 40 %". A read less than 4 seconds
            // ago counts as still going on.
            if (c.wasRead) line += cueDirectorFormat(", read %.0f %%", *c.wasRead * 100);
            if (a.lastRead && now - *a.lastRead < 4) line += ", he is reading it now";
            z.onBroadcast.push_back(std::move(line));
        } else if (c.level == Cue::Level::hunch) {
            z.hunches.push_back(hunchLine(a));
        }
    }
    for (const auto& h : held) {
        if (h.list.empty()) continue;
        const auto& k = h.list.front();
        z.unchecked.push_back(cueDirectorLabel(k.id, k.partID) +
                              cueDirectorFormat(" %.1f \xE2\x80\x9E%s\xE2\x80\x9C", k.confidence, h.reason.c_str()));
    }
    // Falls back to the times in sureAt as long as nothing is recorded in shownAt.
    const auto& times = shownAt.empty() ? sureAt : shownAt;
    std::vector<std::pair<std::string, double>> recent(times.begin(), times.end());
    // Newest first, so the cut to eight drops the oldest entries.
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (recent.size() > 8) recent.resize(8);
    for (const auto& [id, at] : recent) {
        std::string line = id;
        if (const RunningOrder::Entry* e = runningOrder.entryByID(id)) {
            std::string detail;
            if (auto s = runningOrder.passage(id, std::nullopt))
                detail = *s;
            else if (e->name)
                detail = *e->name;
            else if (e->title)
                detail = *e->title;
            line = e->id + " (" + detail + ")";
        }
        z.recentlyShown.push_back(line + cueDirectorFormat(" %.0f s ago", now - at));
    }
    // Repeats the previous plan with its age. An empty plan is stated as "nothing coming", which
    // differs from having no plan yet.
    if (lastPlan) {
        std::string line = cueDirectorFormat("%.0f s ago: ", now - lastPlan->at);
        if (lastPlan->plan.next.empty()) {
            line += "nothing coming";
        } else {
            for (std::size_t i = 0; i < lastPlan->plan.next.size(); ++i) {
                if (i > 0) line += "; ";
                line += stepLine(lastPlan->plan.next[i]);
            }
        }
        z.lastPlan = std::move(line);
    }
    z.occasion = cueDirectorOccasion(trigger);
    // A slide state of ten minutes or older is no longer mentioned.
    if (screenState && now - screenState->at < 600) {
        const auto& f = screenState->slide;
        // The index counts from zero, so index 0 is written as slide 1.
        std::string line = cueDirectorFormat("slide %d of \xE2\x80\x9E", static_cast<int>(f.index + 1)) +
                           f.presentation + cueDirectorFormat("\xE2\x80\x9C (since %.0f s): ", now - screenState->at) +
                           "\"" + f.kurztext(160) + "\"";
        if (f.song) line += " – song lyrics";
        if (const auto match = bestMatch(screenState->candidates))
            line += " – matches " + cueDirectorLabel(match->id, std::nullopt) +
                    cueDirectorFormat(" %.2f", match->confidence);
        z.screen = std::move(line);
    }
    return z;
}

std::string CuePlanner::cueDirectorPhase(double now, CueDirectorRequest::Trigger trigger) const
{
    return CueDirectorPrompt::volatileText(snapshot(now, trigger));
}

} // namespace kelvane
