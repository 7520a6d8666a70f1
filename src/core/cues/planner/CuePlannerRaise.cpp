/*
 * Keeps the list of active cues and decides whether a candidate becomes a hunch, a sure cue or
 * nothing. propose opens or refreshes the hunch of a kind and passes confident claude candidates
 * that are not verses on to raiseSure. raiseSure confirms the sure cue that already holds the
 * item, or else ends the sure cues of that kind and puts the new one in their place, promoting a
 * matching hunch where there is one. proposeTimed wraps propose and adds the timing from the
 * director. The remaining helpers build labels, lock keys and candidates from the running order.
 */
#include <algorithm>
#include <cmath>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// propose uses this to keep a weaker guess from claude from pushing out a hunch that came from one
// of these sources.
bool raiseIsRuleSource(Cue::Source q)
{
    return q == Cue::Source::passage || q == Cue::Source::introduction || q == Cue::Source::outline ||
           q == Cue::Source::screen;
}

// The sure cue already holds this candidate: the same entry (parts aside), or without ids the
// same passage text, else the same name.
bool raiseHoldsSame(const Cue::Candidate& first, const Cue::Candidate& candidate)
{
    if (candidate.id) return first.id == candidate.id;
    // Without an id the candidate can only match another one without an id, even if the passages
    // are equal.
    if (first.id) return false;
    const auto& mine = candidate.passage ? candidate.passage : candidate.name;
    const auto& theirs = first.passage ? first.passage : first.name;
    return mine == theirs;
}

} // namespace

std::string CuePlanner::foldedLower(std::string_view text)
{
    std::string f = RunningOrder::fold(text);
    // The cast is needed because plain char may be signed: the byte 0xC3 would then be negative,
    // compare below 0x80 and pass as ASCII.
    const bool ascii = std::all_of(f.begin(), f.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? f : text::lower(f);
}

// The index holds only until active next gains or loses an entry.
std::optional<std::size_t> CuePlanner::findActive(Cue::Kind art, Cue::Level level) const
{
    for (std::size_t i = 0; i < active.size(); ++i)
        if (active[i].cue.art == art && active[i].cue.level == level) return i;
    return std::nullopt;
}

// Looks at the first candidate only and ignores its part, so any part of the entry on air counts
// as a hit.
bool CuePlanner::sureWithID(Cue::Kind art, const std::string& id) const
{
    return std::any_of(active.begin(), active.end(), [&](const Active& a) {
        return a.cue.art == art && a.cue.level == Cue::Level::sure && !a.cue.candidates.empty() &&
               a.cue.candidates.front().id == id;
    });
}

// Tells whether the title of this announcement already stood in the text of another announcement
// shown within the last overviewLock seconds. Callers then treat it with less confidence, because
// the audience has already seen it in a list.
bool CuePlanner::coveredByOverview(const std::optional<std::string>& id, double now) const
{
    if (!id) return false;
    const RunningOrder::Entry* e = runningOrder.entryByID(*id);
    if (!e || e->art != RunningOrderKind::announcement || !e->title) return false;
    const std::string title = foldedLower(*e->title);
    // Titles of up to four characters turn up inside other words too easily: "Lied" is rejected
    // here, while "Gebet" is searched for.
    if (text::codePointCount(title) <= 4) return false;
    for (const auto& [shownID, at] : shownAt) {
        if (now - at > overviewLock) continue;
        const RunningOrder::Entry* other = runningOrder.entryByID(shownID);
        if (!other || other->id == e->id || other->art != RunningOrderKind::announcement) continue;
        if (other->text && foldedLower(*other->text).find(title) != std::string::npos) return true;
        if (!other->parts) continue;
        for (const auto& t : *other->parts)
            if (t.text && foldedLower(*t.text).find(title) != std::string::npos) return true;
    }
    return false;
}

// Returns the cues to report, which is often none: an empty result can mean that the candidate was
// refused, is already sure, or was stored without being worth a report. As every later proposal of
// a kind goes into the hunch found by findActive, propose does not open a second one beside it.
CuePlanner::Cues CuePlanner::propose(Cue::Kind art, Candidates candidates, const std::string& reason,
                                     Cue::Source source, double now)
{
    if (candidates.empty()) return {};
    const bool claude = source == Cue::Source::claude;
    double s = candidates.front().confidence;
    // The cut to 0.85 puts the candidate under the 0.9 limit further down, so a covered
    // announcement has to pass the announcementLock check that 0.9 would have skipped.
    if (art == Cue::Kind::announcement && claude && s >= 0.9 && coveredByOverview(candidates.front().id, now)) {
        candidates.front().confidence = 0.85;
        s = 0.85;
    }
    const Cue::Candidate& top = candidates.front();
    // Verses never become sure on this path. They stay hunches until another caller raises them.
    if (art != Cue::Kind::verse && claude && s >= speakerSureFrom)
        return raiseSure(art, top, Cue::Source::claude, reason, now);
    for (const auto& a : active)
        if (a.cue.art == art && a.cue.level == Cue::Level::sure && !a.cue.candidates.empty() &&
            a.cue.candidates.front().sameItem(top))
            return {};
    const auto waiting = findActive(art, Cue::Level::hunch);
    // A weak guess may refresh a hunch that already exists but may not open a new one.
    if (claude && s < claudeNewFrom && !waiting) return {};
    const bool isAnnouncement = art == Cue::Kind::announcement;
    if (claude && s < (isAnnouncement ? 0.9 : 0.85)) {
        // A hunch that expired lately is not brought back by a middling guess. The key includes
        // the part, so another part of the same entry is not locked. Candidates without an id have
        // no key and skip the check.
        if (const auto key = candidateKey(top)) {
            const auto expired = expiredAt.find(*key);
            if (expired != expiredAt.end() &&
                now - expired->second < (isAnnouncement ? announcementLock : anticipateAgainAfter)) {
                // The lock does not apply while the same item is active as a hunch, as this is
                // then a refresh and not a return.
                const bool same = std::any_of(active.begin(), active.end(), [&](const Active& a) {
                    return a.cue.art == art && a.cue.level == Cue::Level::hunch && !a.cue.candidates.empty() &&
                           a.cue.candidates.front().sameItem(top);
                });
                if (!same) return {};
            }
        }
    }
    if (!waiting) {
        Active record;
        record.cue = Cue(takeCueID(), art, Cue::Level::hunch, std::move(candidates), reason, latestSeq, source, now);
        record.created = record.updated = now;
        active.push_back(std::move(record));
        return {active.back().cue};
    }
    Active& w = active[*waiting];
    const bool hasFirst = !w.cue.candidates.empty();
    if (hasFirst) {
        const Cue::Candidate& first = w.cue.candidates.front();
        // A different item must be at least as confident as the guarded one to replace it: against
        // a first candidate of 0.8, a guess of 0.79 is refused and one of 0.8 goes through. The
        // director is held back by screen hunches alone.
        const bool guarded = (claude && raiseIsRuleSource(w.cue.source)) ||
                             (source == Cue::Source::cueDirector && w.cue.source == Cue::Source::screen);
        if (guarded && !top.sameItem(first) && s < first.confidence) return {};
    }
    // Past maxHunchLife the time stamp stops moving, so repeated guesses cannot keep a hunch fresh
    // without end.
    if (now - w.created < maxHunchLife) w.updated = now;
    // Must be worked out before the move below, as it needs the old first candidate and top refers
    // into the list that is moved. From 0.70 to 0.80 the same item is stored silently; to 0.90 it
    // is reported. The next comparison uses the stored value, not the last reported one.
    const bool worth = !(hasFirst && top.sameItem(w.cue.candidates.front()) &&
                         std::abs(s - w.cue.candidates.front().confidence) < 0.15);
    w.cue.candidates = std::move(candidates);
    if (!worth) return {};
    w.cue.reason = reason;
    w.cue.source = source;
    w.cue.seq = latestSeq;
    w.cue.t = now;
    return {w.cue};
}

// Runs propose and then writes the timing onto the hunch that holds the candidate. If propose
// refused it or it is already sure, there is no such hunch and the result is passed on unchanged.
CuePlanner::Cues CuePlanner::proposeTimed(Cue::Kind art, const Cue::Candidate& candidate, const std::string& reason,
                                          const std::optional<std::string>& when, std::optional<double> inS, double now)
{
    Cues result = propose(art, {candidate}, reason, Cue::Source::cueDirector, now);
    Active* found = nullptr;
    for (auto& a : active)
        if (a.cue.art == art && a.cue.level == Cue::Level::hunch && !a.cue.candidates.empty() &&
            a.cue.candidates.front().sameItem(candidate)) {
            found = &a;
            break;
        }
    if (!found) return result;
    Cue& cue = found->cue;
    const bool changed = !(cue.when && cue.when == when && cue.inS == inS);
    cue.when = when;
    cue.inS = inS;
    // propose returned a copy made before the timing was set, so that copy is overwritten instead
    // of reporting the cue twice.
    for (auto& c : result)
        if (c.id == cue.id) {
            c = cue;
            return result;
        }
    if (changed) {
        cue.reason = reason;
        cue.source = Cue::Source::cueDirector;
        cue.seq = latestSeq;
        cue.t = now;
        result.push_back(cue);
    }
    return result;
}

// The candidate comes by value because it is completed with a part and then moved into the cue.
// After the call it is the first candidate of a sure cue of its kind, also when the result is
// empty because nothing worth reporting changed.
CuePlanner::Cues CuePlanner::raiseSure(Cue::Kind art, Cue::Candidate candidate, Cue::Source source,
                                       const std::string& reason, double now)
{
    for (auto& a : active) {
        if (a.cue.art != art || a.cue.level != Cue::Level::sure || a.cue.candidates.empty()) continue;
        const Cue::Candidate& first = a.cue.candidates.front();
        if (!raiseHoldsSame(first, candidate)) continue;
        a.confirmedAt = now;
        a.sentencesSince = 0;
        // A candidate that names no part means the entry as such, so the part on air stays.
        if (!candidate.partID) candidate.partID = first.partID;
        if (candidate.partID == first.partID) {
            // Pure confirmation is not reported, unless a quote or the speaker's voice now backs a
            // cue that had another source.
            if (source == a.cue.source || (source != Cue::Source::quote && source != Cue::Source::speakerVoice))
                return {};
        } else {
            // Another part starts unread, so the progress of the previous one must not carry over.
            a.readPart.reset();
            a.reported = 0;
            a.cue.wasRead.reset();
        }
        // first refers into the list replaced here and must not be used from this line on.
        a.cue.candidates = {std::move(candidate)};
        a.cue.source = source;
        a.cue.reason = reason;
        a.cue.seq = latestSeq;
        a.cue.t = now;
        return {a.cue};
    }
    // The hunch is remembered by cue id and looked up again later, because ending cues in between
    // can shift positions in active.
    std::optional<std::int64_t> waitingID;
    for (const auto& a : active)
        if (a.cue.art == art && a.cue.level == Cue::Level::hunch &&
            std::any_of(a.cue.candidates.begin(), a.cue.candidates.end(),
                        [&](const Cue::Candidate& k) { return k.sameItem(candidate); })) {
            waitingID = a.cue.id;
            break;
        }
    Cues result;
    for (std::size_t i = active.size(); i-- > 0;)
        if (active[i].cue.art == art && active[i].cue.level == Cue::Level::sure)
            result.push_back(endCue(i, "abgelöst", now));
    // Copied now, since the candidate is moved into the cue before the bookkeeping below needs the
    // id.
    const std::optional<std::string> entryID = candidate.id;
    Active* record = nullptr;
    if (waitingID)
        for (auto& a : active)
            if (a.cue.id == *waitingID) record = &a;
    if (record) {
        // A promoted hunch keeps its cue id and its created time, so receivers see the same cue
        // change level instead of a new one.
        record->cue.level = Cue::Level::sure;
        record->cue.candidates = {std::move(candidate)};
        record->cue.source = source;
        record->cue.reason = reason;
        record->cue.seq = latestSeq;
        record->cue.t = now;
        record->updated = now;
        record->confirmedAt = now;
        record->sentencesSince = 0;
    } else {
        Active fresh;
        fresh.cue = Cue(takeCueID(), art, Cue::Level::sure, {std::move(candidate)}, reason, latestSeq, source, now);
        fresh.created = fresh.updated = now;
        fresh.confirmedAt = now;
        active.push_back(std::move(fresh));
        // Taken after push_back, which may move the whole list in memory.
        record = &active.back();
    }
    Cue made = record->cue;
    if (entryID) {
        // With the entry on air, a pending reading trigger and held guesses for it have no more
        // use, and the position in the running order moves to it.
        sureAt[*entryID] = now;
        armed.erase(*entryID);
        std::erase_if(held, [&](const Held& h) { return !h.list.empty() && h.list.front().id == entryID; });
        position = runningOrder.index(*entryID);
    }
    // A cue that the director raised itself does not ask for another check, or each of its answers
    // could trigger the next request.
    if (source != Cue::Source::cueDirector) wantCueDirector(CueDirectorRequest::Trigger::overlay);
    result.push_back(std::move(made));
    return result;
}

std::string CuePlanner::labelOf(const std::optional<std::string>& id, const std::optional<std::string>& partID) const
{
    if (!id) return "?";
    const RunningOrder::Entry* e = runningOrder.entryByID(*id);
    if (!e) return *id;
    std::optional<std::string> part = partID;
    // entryByID may find the entry through the id of a part. The id asked for then serves as the
    // part: "v3b" inside entry "v3" gives "v3/v3b" followed by the passage.
    if (!part && e->id != *id) part = *id;
    std::string out = e->id;
    if (part) out += "/" + *part;
    std::string detail;
    if (auto s = runningOrder.passage(e->id, part))
        detail = *s;
    else if (e->name)
        detail = *e->name;
    else if (e->title)
        detail = *e->title;
    if (!detail.empty()) out += " " + detail;
    return out;
}

Cue::Kind CuePlanner::artOf(RunningOrder::Kind art)
{
    switch (art) {
    case RunningOrderKind::verse: return Cue::Kind::verse;
    case RunningOrderKind::name: return Cue::Kind::speaker;
    case RunningOrderKind::announcement: return Cue::Kind::announcement;
    }
    return Cue::Kind::verse;
}

std::string CuePlanner::candidateLabel(const Cue::Candidate& k)
{
    if (k.id) return k.partID ? *k.id + "/" + *k.partID : *k.id;
    if (k.passage) return *k.passage;
    if (k.name) return *k.name;
    return "frei";
}

// Forms the key for expiredAt: "v3/b" with a part and "v3/" without one, so the whole entry and
// its part are locked separately.
std::optional<std::string> CuePlanner::candidateKey(const Cue::Candidate& k)
{
    if (!k.id) return std::nullopt;
    return *k.id + "/" + k.partID.value_or("");
}

// The part is kept for verses only. For an id that is not in the running order, the name or title
// stays empty.
Cue::Candidate CuePlanner::makeCandidate(const std::string& id, RunningOrder::Kind art,
                                         const std::optional<std::string>& partID, double confidence) const
{
    const RunningOrder::Entry* e = runningOrder.entryByID(id);
    switch (art) {
    case RunningOrderKind::verse:
        return Cue::Candidate(id, partID, runningOrder.passage(id, partID), std::nullopt, confidence);
    case RunningOrderKind::name:
        return Cue::Candidate(id, std::nullopt, std::nullopt, e ? e->name : std::nullopt, confidence);
    case RunningOrderKind::announcement:
        return Cue::Candidate(id, std::nullopt, std::nullopt, e ? e->title : std::nullopt, confidence);
    }
    return Cue::Candidate(id, partID, std::nullopt, std::nullopt, confidence);
}

} // namespace kelvane
