/*
 * Turns outside events (speech allowed or blocked, a recognised voice, a shown entry, a new slide,
 * countdown, sound) and the passing of time into cue changes, which each handler returns as a list
 * for the caller. The handlers meet in shared state: active holds the cues in play, screenState
 * the last slide, and scheduled, armed and held the director's pending work. Song-related input is
 * passed on to the song tracker, which draws its cue IDs from the same takeCueID counter. Nothing
 * expires by itself here, so tick has to be called regularly with the same clock that supplies now
 * elsewhere.
 */
#include <algorithm>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/running_order/ScreenMatcher.hpp"

namespace kelvane {

namespace {

void inputsAppend(CuePlanner::Cues& into, CuePlanner::Cues more)
{
    for (auto& c : more) into.push_back(std::move(c));
}

} // namespace

// A repeated value returns early, so notAllowedSince keeps the start of the block. Blocking drops
// the partial text and ends the hunches, while sure cues stay in play. The walk from the back
// keeps the lower indices valid even if an entry is taken out.
CuePlanner::Cues CuePlanner::setAllowed(bool value, double now)
{
    if (value == allowed) return {};
    allowed = value;
    if (!value) {
        notAllowedSince = now;
        partialText.clear();
        partialWords = 0;
        Cues result;
        for (std::size_t i = active.size(); i-- > 0;)
            if (active[i].cue.level == Cue::Level::hunch) result.push_back(endCue(i, "Lobpreis/Pause", now));
        return result;
    }
    // A block counts as worship only if speech was allowed before it and it lasted at least
    // lobpreisMin. The first release therefore just sets hadSpeech, however long the wait before
    // it was.
    if (notAllowedSince && hadSpeech && now - *notAllowedSince >= lobpreisMin) afterLobpreis = true;
    notAllowedSince.reset();
    hadSpeech = true;
    // screen() stores slides during a block but gives no hint for them, so a slide that is still
    // recent gets its hint now.
    if (screenState && now - screenState->at < screenAtMost && !paused) return slideHint(now);
    return {};
}

CuePlanner::Cues CuePlanner::voice(const std::string& name, double now)
{
    if (!allowed || paused || name.empty()) return {};
    // An ignored repeat does not renew lastVoice.at, so the window runs from the last accepted
    // report. Another voice in between replaces lastVoice, and the first one then counts again at
    // once.
    if (lastVoice && lastVoice->name == name && now - lastVoice->at < voiceRepeat) return {};
    lastVoice = Voice{name, now};
    const RunningOrder::Entry* e = runningOrder.nameEntry(std::string_view(name));
    bool expected = false;
    // A speaker hunch that lists this entry at any position backs up the voice, which lifts the
    // confidence from 0.8 to 1.0.
    if (e)
        for (const auto& a : active)
            if (a.cue.art == Cue::Kind::speaker && a.cue.level == Cue::Level::hunch &&
                std::any_of(a.cue.candidates.begin(), a.cue.candidates.end(),
                            [&](const Cue::Candidate& k) { return k.id == e->id; }))
                expected = true;
    // A voice without a matching entry is still raised, with no ID and the recognised name as its
    // text.
    std::optional<std::string> shownName = name;
    if (e && e->name) shownName = e->name;
    Cue::Candidate k(e ? std::optional<std::string>(e->id) : std::nullopt, std::nullopt, std::nullopt, shownName,
                     expected ? 1.0 : 0.8);
    return raiseSure(Cue::Kind::speaker, std::move(k), Cue::Source::speakerVoice, "Stimme erkannt", now);
}

// Returns nullopt for an unknown ID, and an empty list when the entry is known but no hunch had to
// end. The caller can tell the two apart.
std::optional<CuePlanner::Cues> CuePlanner::markShown(const std::string& id, const std::optional<std::string>& partID,
                                                      double now)
{
    const RunningOrder::Entry* e = runningOrder.entryByID(id);
    if (!e) return std::nullopt;
    // The ID may belong to a part: with id "p2" inside entry "e1", e->id is "e1", part becomes
    // "p2" and partID is ignored. A part the entry does not list is cleared below, and the call
    // then counts for the entry as a whole.
    std::optional<std::string> part = id == e->id ? partID : std::optional<std::string>(id);
    if (part && !(e->parts && std::any_of(e->parts->begin(), e->parts->end(),
                                          [&](const RunningOrder::Part& t) { return t.id == *part; })))
        part.reset();
    const std::string entryID = e->id;
    if (std::find(shown.begin(), shown.end(), entryID) == shown.end()) shown.push_back(entryID);
    if (part) shownParts.insert(*part);
    shownAt[entryID] = now;
    // The position follows the last entry shown, even backwards. headingID() looks for the next
    // heading after it.
    position = runningOrder.index(entryID);
    // Pending work for this entry has to go as well, or it could bring up again what was just
    // shown.
    armed.erase(entryID);
    std::erase_if(held, [&](const Held& h) { return !h.list.empty() && h.list.front().id == entryID; });
    Cues result;
    for (std::size_t i = active.size(); i-- > 0;) {
        const auto& c = active[i].cue;
        if (c.level != Cue::Level::hunch || c.candidates.empty() || c.candidates.front().id != entryID) continue;
        const auto& firstPart = c.candidates.front().partID;
        // A hunch for a different part stays. If "p2" was shown, a hunch for "p1" survives, while
        // one for "p2" or for the whole entry ends.
        if (!firstPart || !part || firstPart == part) result.push_back(endCue(i, "gezeigt", now));
    }
    std::reverse(result.begin(), result.end());
    return result;
}

CuePlanner::Cues CuePlanner::screen(const std::optional<ScreenSlide>& slide, double now)
{
    // The old key must be read before screenState is overwritten. It decides whether the slide
    // really changed: the same slide reported again renews its time but keeps screenConfirmed.
    std::optional<std::string> old;
    if (screenState) old = screenState->slide.key();
    if (slide) {
        screenState = Screen{*slide, ScreenMatcher::candidates(*slide, runningOrder), now};
        if (!(old && *old == slide->key())) screenConfirmed.reset();
    } else {
        screenState.reset();
        if (old) screenConfirmed.reset();
    }
    // screenMatch() works on the state stored just above, so this may not move ahead of that
    // block.
    const auto z = slide ? screenMatch() : std::nullopt;
    Cues result;
    // A blank screen goes to the song tracker too: the song slide is gone, and speech may end
    // worship again.
    if (!paused) {
        // The tracker is told even while speech is not allowed; just a pause keeps the slide from
        // it.
        const bool matched = z && z->confidence >= ScreenMatcher::visibleFrom;
        inputsAppend(result,
                     song.screen(slide && slide->song, matched, now, latestSeq, [this] { return takeCueID(); }));
    }
    const std::string reason = slide ? "Leinwand zeigt andere Folie" : "Leinwand leer";
    for (std::size_t i = active.size(); i-- > 0;) {
        const auto& c = active[i].cue;
        if (c.source != Cue::Source::screen || c.level != Cue::Level::hunch) continue;
        // A screen hunch survives a slide change if its first candidate is still the visible best
        // match.
        if (z && z->confidence >= ScreenMatcher::visibleFrom && !c.candidates.empty() &&
            c.candidates.front().id == z->id)
            continue;
        result.push_back(endCue(i, reason, now));
    }
    if (allowed && !paused) {
        inputsAppend(result, slideHint(now));
        inputsAppend(result, slideRead(now));
    }
    return result;
}

CuePlanner::Cues CuePlanner::slideHint(double now)
{
    if (!screenState) return {};
    const auto z = bestMatch(screenState->candidates);
    if (!z || z->confidence < ScreenMatcher::visibleFrom) return {};
    // Entries already shown or already on a sure cue need no hint, so the slide adds nothing for
    // them.
    if (isShown(z->id, std::nullopt)) return {};
    const Cue::Kind art = artOf(z->art);
    if (sureWithID(art, z->id)) return {};
    Cue::Candidate k = makeCandidate(z->id, z->art, std::nullopt, std::min(z->confidence, ScreenMatcher::aloneAtMost));
    // The slide index counts from zero, so index 4 is reported as "Folie 5".
    const std::string reason =
        "Leinwand zeigt Folie " + std::to_string(screenState->slide.index + 1) + " (" + z->label + ")";
    // If another source already has a hunch for this item, the slide just renews its updated time
    // instead of proposing a second cue. That postpones the expiry in tick(), though not the
    // maxHunchLife limit, which counts from created.
    for (auto& a : active)
        if (a.cue.art == art && a.cue.level == Cue::Level::hunch && !a.cue.candidates.empty() &&
            a.cue.candidates.front().sameItem(k) && a.cue.source != Cue::Source::screen) {
            a.updated = now;
            return {};
        }
    return propose(art, {std::move(k)}, reason, Cue::Source::screen, now);
}

CuePlanner::Cues CuePlanner::countdown(const std::optional<CountdownState>& countdownState, double now)
{
    if (paused) return {};
    return song.countdown(countdownState, now, latestSeq, [this] { return takeCueID(); });
}

CuePlanner::Cues CuePlanner::sound(bool singing, bool speaking, double now)
{
    if (paused) return {};
    return song.sound(singing, speaking, now, latestSeq, [this] { return takeCueID(); });
}

void CuePlanner::failed(std::int64_t request)
{
    // A late failure of an older request must not release the slot of a newer one.
    if (inFlight == request) inFlight.reset();
}

CuePlanner::Cues CuePlanner::tick(double now)
{
    // This stands before the pause check so that a request without an answer is released during a
    // pause too.
    if (inFlight && now - inFlightSince > inFlightTimeout) inFlight.reset();
    if (paused) return {};
    Cues result = dueCueDirectorSteps(now);
    inputsAppend(result, song.tick(now, latestSeq));
    // The expiries are found from the newest cue back and handed out oldest first. Only they are
    // turned round: a director step that replaced a cue keeps its order (the replaced cue ends
    // before its successor goes on air).
    Cues expired;
    const double expiry = settings.expirySeconds;
    for (std::size_t i = active.size(); i-- > 0;) {
        Active& a = active[i];
        const Cue& c = a.cue;
        switch (c.level) {
        case Cue::Level::hunch:
            // Screen hunches are timed from created, so renewing them does not lengthen their
            // life. Other hunches end when not updated for expiry seconds or when they reach
            // maxHunchLife.
            if (c.source == Cue::Source::screen) {
                if (now - a.created >= screenAtMost) expired.push_back(endCue(i, "Leinwand: Folie steht lange", now));
            } else if (now - a.updated >= expiry || now - a.created >= maxHunchLife) {
                // The candidates' keys are noted before endCue, while c still refers to a live
                // entry.
                if (c.source == Cue::Source::claude)
                    for (const auto& k : c.candidates)
                        if (const auto key = candidateKey(k)) expiredAt[*key] = now;
                expired.push_back(endCue(i, "nicht bestätigt", now));
            }
            break;
        case Cue::Level::sure: {
            const double age = now - a.confirmedAt.value_or(a.updated);
            if (c.art == Cue::Kind::speaker || c.art == Cue::Kind::announcement) {
                double limit = expiry;
                if (c.art == Cue::Kind::announcement && settings.cueDirectorThinker && cueDirectorAvailable)
                    limit = announcementWithCueDirector;
                if (age >= limit)
                    expired.push_back(
                        endCue(i, c.art == Cue::Kind::announcement ? "Ansage vorbei" : "Wechsel vorbei", now));
            } else if (c.art == Cue::Kind::verse) {
                // An opened part that is not read within partCheck ends the verse early. Otherwise
                // it ends at maxSureVerse, or after the normal expiry once more than one sentence
                // has followed.
                if (a.partOpen && a.teilwechselAt && now - *a.teilwechselAt >= partCheck)
                    expired.push_back(endCue(i, "Teil nicht gelesen", now));
                else if (age >= maxSureVerse || (age >= expiry && a.sentencesSince > 1))
                    expired.push_back(endCue(i, "Vers vorbei", now));
            }
            break;
        }
        // Finished cues are removed without a message in the result. Going from the back, the
        // erase does not shift entries still to be visited.
        case Cue::Level::over: active.erase(active.begin() + static_cast<std::ptrdiff_t>(i)); break;
        }
    }
    std::reverse(expired.begin(), expired.end());
    inputsAppend(result, std::move(expired));
    return result;
}

CuePlanner::Cues CuePlanner::dueCueDirectorSteps(double now)
{
    if (!settings.cueDirectorThinker) return {};
    std::erase_if(armed, [&](const auto& entry) { return now > entry.second.until; });
    std::erase_if(held, [&](const Held& h) { return now - h.at > heldFor; });
    std::erase_if(suppressed, [&](const auto& entry) { return entry.second <= now; });
    std::vector<Scheduled> due;
    std::vector<Scheduled> later;
    // Due steps are moved out before any of them runs, so a change to scheduled by the calls below
    // cannot disturb the loop.
    for (auto& s : scheduled) (now >= s.due ? due : later).push_back(std::move(s));
    scheduled = std::move(later);
    Cues result;
    // A step to show or anticipate counts only while the latest plan still names its entry or
    // part. Steps marked wait do not count, and without a plan nothing does.
    const auto planned = [&](const Cue::Candidate& k) {
        if (!lastPlan) return false;
        return std::any_of(lastPlan->plan.next.begin(), lastPlan->plan.next.end(), [&](const CueDirectorStep& s) {
            if (s.when == CueDirectorStep::When::wait) return false;
            return (k.id && s.id == *k.id) || (k.partID && s.id == *k.partID);
        });
    };
    for (const auto& step : due) {
        const Planned& g = step.what;
        switch (g.was) {
        case Planned::Was::show:
            if (planned(g.candidate))
                inputsAppend(result,
                             raiseSure(g.art, g.candidate, Cue::Source::cueDirector, "geplant: " + g.reason, now));
            break;
        case Planned::Was::anticipate:
            if (!planned(g.candidate)) break;
            // The remaining time is worked out afresh: a step for 130 handled at 122 is proposed
            // with 8 s, and one already past with 0. A verse also stays armed until 15 s after its
            // planned time, here 145.
            inputsAppend(result, proposeTimed(g.art, g.candidate, g.reason, std::string("in_s"),
                                              std::max(0.0, g.time - now), now));
            if (g.art == Cue::Kind::verse && g.candidate.id)
                armed[*g.candidate.id] = Ready{g.candidate, g.time + 15, g.reason};
            break;
        case Planned::Was::hide:
            for (std::size_t i = 0; i < active.size(); ++i) {
                Active& a = active[i];
                if (a.cue.id != g.cueID || a.cue.level != Cue::Level::sure) continue;
                // A verse read less than 4 s ago is not cut off. It is marked, and the loop at the
                // end takes it down later.
                if (a.lastRead && now - *a.lastRead < 4)
                    a.hideAfterRead = true;
                else
                    result.push_back(endCue(i, "Regie: ausblenden", now));
                break;
            }
            break;
        }
    }
    for (std::size_t i = active.size(); i-- > 0;) {
        const Active& a = active[i];
        if (a.cue.level != Cue::Level::sure || !a.hideAfterRead) continue;
        // The time counts from the last reading, or from the confirmation if nothing was read.
        // With wasRead at 0.9 or more, afterReadDeadline is enough; at 0.6 and a last reading at
        // 100, the cue stays until 122.
        const double d = now - (a.lastRead ? *a.lastRead : a.confirmedAt.value_or(a.updated));
        if ((a.cue.wasRead && d >= afterReadDeadline && *a.cue.wasRead >= 0.9) || d >= 22)
            result.push_back(endCue(i, "Regie: ausblenden (gelesen)", now));
    }
    return result;
}

} // namespace kelvane
