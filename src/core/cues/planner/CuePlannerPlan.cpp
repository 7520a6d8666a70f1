/*
 * Turns one answer of the director into changes to the cues. cueDirector first filters the steps
 * of the plan into accepted and then applies them to the shared state (active, held, suppressed,
 * scheduled, armed) in a fixed order: hunches the plan no longer expects end, held guesses are
 * released or dropped, the steps propose or raise cues, and the hide advice comes last. The
 * returned cues keep that order, and notes collects a remark for most decisions on the way. While
 * the planner is paused or not allowed, the plan changes no cue.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

namespace {

void planAppend(CuePlanner::Cues& into, CuePlanner::Cues more)
{
    for (auto& c : more) into.push_back(std::move(c));
}

// The word goes into Cue::hide. cueDirector replaces the one for immediately with the one for
// afterRead when the text is still being read.
const char* planHideWord(CueDirectorHide::When when)
{
    switch (when) {
    case CueDirectorHide::When::immediately: return "jetzt";
    case CueDirectorHide::When::inS: return "in_s";
    case CueDirectorHide::When::afterRead: return "nach_lesen";
    }
    return "";
}

// step points into plan.next, so a PlanStep must not outlive the plan. candidate is the vetted
// form with a rounded confidence, while step keeps the raw one.
struct PlanStep {
    const CueDirectorStep* step;
    Cue::Kind art;
    Cue::Candidate candidate;
};

} // namespace

CuePlanner::Cues CuePlanner::cueDirector(const CueDirectorPlan& plan, std::int64_t request, double askedAt, double now)
{
    // Comes before the early returns, so that a discarded answer also counts as finished for the
    // pacing.
    cueDirectorPacing.finished(request);
    notes.clear();
    if (paused) {
        notes.push_back("verworfen: KI-Regie pausiert");
        return {};
    }
    if (!allowed) {
        if (!plan.next.empty() || plan.hide) notes.push_back("verworfen: gerade nicht erlaubt (Lobpreis/Pause)");
        return {};
    }
    // Stored only once the plan has passed both gates, so a discarded plan does not replace the
    // last one that took effect.
    lastPlan = LastPlan{now, plan};

    std::vector<PlanStep> accepted;
    for (const auto& step : plan.next) {
        const double s = step.confidence;
        if (s < minConfidence) {
            notes.push_back((step.partID ? *step.partID : step.id) + ": " + percentText(s) +
                            " – zu unsicher, ignoriert");
            continue;
        }
        const RunningOrder::Entry* e = runningOrder.entryByID(step.id);
        if (!e) {
            notes.push_back(step.id + ": nicht im Ablauf, ignoriert");
            continue;
        }
        const Cue::Kind art = artOf(e->art);
        // The candidate carries two decimals, capped at 1, but the thresholds below compare the
        // raw value. With a threshold of 0.9, a step of 0.896 shows as 0.9 and still stays a
        // hunch.
        const double rounded = std::min(1.0, std::round(s * 100) / 100);
        const auto vetted =
            vettedCandidates({Cue::Candidate(step.id, step.partID, std::nullopt, std::nullopt, rounded)}, art);
        if (vetted.empty()) continue;
        const Cue::Candidate& k = vetted.front();
        // One step per entry: the first one in the plan wins and later ones for the same id are
        // dropped without a note.
        if (std::any_of(accepted.begin(), accepted.end(), [&](const PlanStep& a) { return a.candidate.id == k.id; }))
            continue;
        const double threshold = art == Cue::Kind::verse ? cueDirectorVerseSureFrom : cueDirectorSureFrom;
        // This only writes the remark. The step is accepted all the same, and the switch further
        // down proposes it as a hunch instead of raising it.
        if (step.when == CueDirectorStep::When::immediately && s < threshold)
            notes.push_back(candidateLabel(k) + " jetzt mit " + percentText(s) + ": unter " + percentText(threshold) +
                            " → nur Vorahnung");
        if (step.when == CueDirectorStep::When::atStartRead && art == Cue::Kind::verse)
            notes.push_back(candidateLabel(k) + ": vorgemerkt – sicher erst, wenn die Erkennung das Lesen hört");
        accepted.push_back({&step, art, k});
    }
    // expected holds the ids of all accepted steps that are not told to wait. Both sets decide
    // below which hunches end and which held guesses go out.
    std::set<std::string> expected, waiting;
    for (const auto& a : accepted)
        (a.step->when == CueDirectorStep::When::wait ? waiting : expected).insert(*a.candidate.id);

    Cues ended;
    // Counting down keeps the indices still to be visited valid if endCue takes the entry out of
    // active.
    for (std::size_t i = active.size(); i-- > 0;) {
        const Active& a = active[i];
        const Cue& c = a.cue;
        // Only hunches from claude or the director are judged. One created after askedAt is
        // spared, because the plan was asked for before it existed and cannot have taken it into
        // account.
        if (c.level != Cue::Level::hunch || (c.source != Cue::Source::claude && c.source != Cue::Source::cueDirector) ||
            a.created > askedAt || c.candidates.empty() || !c.candidates.front().id)
            continue;
        // One expected candidate anywhere in the list keeps the hunch, but if it ends, only its
        // first candidate gets locked.
        const bool named = std::any_of(c.candidates.begin(), c.candidates.end(),
                                       [&](const Cue::Candidate& k) { return k.id && expected.contains(*k.id); });
        if (named) continue;
        const std::string x = *c.candidates.front().id;
        const bool notYet = waiting.contains(x);
        suppressed[x] = now + discardedFor;
        notes.push_back("Vorahnung " + x + " beendet (" + (notYet ? "noch nicht" : "nicht erwartet") + "), " +
                        std::to_string(static_cast<int>(discardedFor)) + " s gesperrt");
        ended.push_back(endCue(i, notYet ? "Regie: noch nicht" : "Regie: nicht erwartet", now));
    }
    // Waiting entries are locked even when no hunch of theirs was active, so that a quick guess
    // does not bring them up against the plan.
    for (const auto& id : waiting)
        if (!expected.contains(id)) suppressed[id] = now + discardedFor;

    Cues released;
    // held is emptied before the loop because propose can end in raiseSure, which erases from held
    // itself.
    std::vector<Held> waitingGuesses = std::move(held);
    held.clear();
    for (const auto& h : waitingGuesses) {
        // Guesses older than 23 s vanish without a note: one held at 100 is still checked at 123
        // and dropped at 124.
        if (now - h.at > 23 || h.list.empty()) continue;
        const Cue::Candidate& t = h.list.front();
        if (t.id && expected.contains(*t.id)) {
            notes.push_back("schnelle Vorahnung " + candidateLabel(t) + " geprüft: erwartet → geht hinaus");
            planAppend(released, propose(h.art, h.list, h.reason, Cue::Source::claude, now));
        } else {
            notes.push_back("schnelle Vorahnung " + candidateLabel(t) + " geprüft: nicht erwartet → bleibt dunkel");
        }
    }

    Cues steps;
    for (const auto& a : accepted) {
        const CueDirectorStep& step = *a.step;
        if (step.when == CueDirectorStep::When::wait) continue;
        const std::string& x = *a.candidate.id;
        const double s = step.confidence;
        const double threshold = a.art == Cue::Kind::verse ? cueDirectorVerseSureFrom : cueDirectorSureFrom;
        // The plan now expects this entry, so a lock left by an earlier plan must go.
        suppressed.erase(x);
        switch (step.when) {
        case CueDirectorStep::When::immediately:
            if (s >= threshold)
                planAppend(steps, raiseSure(a.art, a.candidate, Cue::Source::cueDirector, step.reason, now));
            else
                planAppend(steps,
                           proposeTimed(a.art, a.candidate, step.reason, std::string("jetzt"), std::nullopt, now));
            break;
        case CueDirectorStep::When::atStartRead:
            planAppend(steps, proposeTimed(a.art, a.candidate, step.reason, std::string("bei_beginn_lesen"),
                                           std::nullopt, now));
            // readingAnnounced looks through armed and brings the verse up once the speaker
            // announces that he will read.
            if (a.art == Cue::Kind::verse) armed[x] = Ready{a.candidate, now + readyFor, step.reason};
            break;
        case CueDirectorStep::When::inS: {
            const double d = step.inS.value_or(5);
            // A sure step due within two seconds is raised right away instead of being scheduled.
            if (d <= 2 && s >= threshold) {
                planAppend(steps, raiseSure(a.art, a.candidate, Cue::Source::cueDirector, step.reason, now));
                break;
            }
            // A new time replaces the older plans for the same entry, or it would come up twice.
            // Planned hides stay.
            std::erase_if(scheduled, [&](const Scheduled& g) {
                return g.what.was != Planned::Was::hide && g.what.candidate.id == x;
            });
            if (d <= distantPlan) {
                planAppend(steps, proposeTimed(a.art, a.candidate, step.reason, std::string("in_s"), d, now));
            } else {
                // For a distant step the hunch itself is scheduled, hunchBefore seconds ahead of
                // the due time.
                Planned g{Planned::Was::anticipate, a.art, a.candidate, step.reason, now + d, 0};
                scheduled.push_back({now + d - hunchBefore, std::move(g)});
            }
            if (s >= threshold) {
                // The sure cue comes one second before the stated time: with now at 100 and d at 5
                // it is due at 104. A step under the threshold gets no such entry and stays a
                // hunch.
                Planned g{Planned::Was::show, a.art, a.candidate, step.reason, 0, 0};
                scheduled.push_back({std::max(now, now + d - 1), std::move(g)});
            }
            // The verse stays armed for at least 15 s past the expected time, so with d at 30 it
            // lasts 45 s or readyFor, whichever is longer.
            if (a.art == Cue::Kind::verse) armed[x] = Ready{a.candidate, now + std::max(d + 15, readyFor), step.reason};
            break;
        }
        case CueDirectorStep::When::wait: break;
        }
    }

    Cues fade;
    if (plan.hide) {
        const CueDirectorHide& advice = *plan.hide;
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < active.size(); ++i) {
            const Cue& c = active[i].cue;
            if (c.level != Cue::Level::sure || c.candidates.empty()) continue;
            const auto& k = c.candidates.front();
            // The advice may name the entry or one of its parts, so both ids are compared.
            if (k.id == advice.id || k.partID == advice.id) {
                at = i;
                break;
            }
        }
        if (!at) {
            notes.push_back("Ausblenden " + advice.id + ": ist nicht auf Sendung, ignoriert");
        } else {
            Active& record = active[*at];
            // A text counts as being read if a word match was noted less than 4 s ago. An
            // immediate hide is then put off until the reading is over.
            const bool reading = record.lastRead && now - *record.lastRead < 4;
            if (reading && advice.when == CueDirectorHide::When::immediately)
                notes.push_back("Ausblenden " + advice.id + " jetzt: er liest noch → erst nach dem Lesen");
            Cue& c = record.cue;
            c.hide = planHideWord(advice.when);
            switch (advice.when) {
            case CueDirectorHide::When::inS: c.hideIn = advice.inS.value_or(5); break;
            case CueDirectorHide::When::immediately: c.hideIn = 0; break;
            case CueDirectorHide::When::afterRead: c.hideIn.reset(); break;
            }
            c.reason = "Regie: ausblenden – " + advice.reason;
            c.seq = latestSeq;
            c.t = now;
            switch (advice.when) {
            case CueDirectorHide::When::immediately:
                if (!reading) {
                    // The copy that carries the hide word must be taken before endCue, since c
                    // refers to the entry in active that is being ended.
                    fade.push_back(c);
                    fade.push_back(endCue(*at, "Regie: ausblenden", now));
                } else {
                    c.hide = "nach_lesen";
                    c.hideIn.reset();
                    record.hideAfterRead = true;
                    fade.push_back(c);
                }
                break;
            case CueDirectorHide::When::inS: {
                fade.push_back(c);
                const std::int64_t id = c.id;
                // Newer advice replaces an earlier timed hide of the same cue, so at most one is
                // pending for it.
                std::erase_if(scheduled, [&](const Scheduled& g) {
                    return g.what.was == Planned::Was::hide && g.what.cueID == id;
                });
                Planned g{Planned::Was::hide, c.art, {}, advice.reason, 0, id};
                scheduled.push_back({now + advice.inS.value_or(5), std::move(g)});
                break;
            }
            case CueDirectorHide::When::afterRead:
                record.hideAfterRead = true;
                fade.push_back(c);
                break;
            }
        }
    }

    // Ends come before new cues, so whoever applies the list in order clears old hunches first.
    Cues result = std::move(ended);
    planAppend(result, std::move(released));
    planAppend(result, std::move(steps));
    planAppend(result, std::move(fade));
    return result;
}

} // namespace kelvane
