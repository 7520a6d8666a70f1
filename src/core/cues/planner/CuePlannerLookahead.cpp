/*
 * Takes the language model's lookahead answer and decides which of its suggestions become cues.
 * Each of the three kinds passes through the same stages: vetting against the running order,
 * removal of what was shown, caps on the confidence, the director's check and finally propose().
 * Every stage that drops or lowers something may leave a line in notes, which answer() clears at
 * the start, so the notes describe the latest answer. The caps depend on outside evidence, such as
 * a reading signal in the speech or a spoken title, because the model's own confidence is not
 * taken at face value.
 */
#include <algorithm>
#include <cmath>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/ReadingAnnouncements.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/text/Regex.hpp"

namespace kelvane {

namespace {

void lookaheadAppend(CuePlanner::Cues& into, CuePlanner::Cues more)
{
    for (auto& c : more) into.push_back(std::move(c));
}

// One cap for the whole list keeps a descending order intact, so no new sort is needed afterwards.
void lookaheadCap(CuePlanner::Candidates& list, double cap)
{
    for (auto& k : list) k.confidence = std::min(k.confidence, cap);
}

// Expects folded, lower-cased text. The word boundaries keep "text" from matching inside
// "kontext".
const text::Regex& lookaheadReadingWords()
{
    static const text::Regex pattern(
        "\\b(?:verse?\\s+\\d|kapitel\\s+\\d|lesen|lese|liest|vorlesen|gelesen|steht|heisst "
        "es|es heisst|schreibt|sagt folgendes|folgendes|bibel|bibelvers|text|vers)\\b");
    return pattern;
}

// The tiny push away from zero makes up for binary fractions: 0.285 * 100 comes out just below
// 28.5 and would round to 28 instead of 29.
long lookaheadRound(double x) { return std::lround(x + std::copysign(1e-9, x)); }

} // namespace

std::string CuePlanner::percentText(double confidence)
{
    return std::to_string(lookaheadRound(confidence * 100)) + " %";
}

// Compares by entry ID, since vetting replaces a part's ID with that of its entry. A suggestion
// without a known entry counts as kept as soon as any vetted candidate has no ID.
void CuePlanner::noteDropped(const std::string& label, const Candidates& raw, const Candidates& vetted)
{
    std::size_t weak = 0, other = 0;
    for (const auto& r : raw) {
        const RunningOrder::Entry* e = r.id ? runningOrder.entryByID(*r.id) : nullptr;
        bool missing = false;
        if (e)
            missing =
                std::none_of(vetted.begin(), vetted.end(), [&](const Cue::Candidate& v) { return v.id == e->id; });
        else
            missing = std::none_of(vetted.begin(), vetted.end(), [](const Cue::Candidate& v) { return !v.id; });
        if (!missing) continue;
        if (r.confidence < minConfidence)
            ++weak;
        else
            ++other;
    }
    if (weak > 0)
        notes.push_back(label + ": " + std::to_string(weak) + " unter " + percentText(minConfidence) + " → ignoriert");
    if (other > 0)
        notes.push_back(label + ": " + std::to_string(other) +
                        " Kandidat(en) nicht im Ablauf oder falsche Art → ignoriert");
}

void CuePlanner::noteShown(const std::string& label, const Candidates& before, const Candidates& after)
{
    std::string labels;
    for (const auto& k : before) {
        if (std::any_of(after.begin(), after.end(), [&](const Cue::Candidate& a) { return a.sameItem(k); })) continue;
        if (!labels.empty()) labels += ", ";
        labels += candidateLabel(k);
    }
    if (!labels.empty()) notes.push_back(label + ": " + labels + " schon gezeigt → gestrichen");
}

// Reports just the first candidate of before. It stays silent if that one is gone from after or
// fell by no more than 0.001.
void CuePlanner::noteCap(const std::string& label, const Candidates& before, const Candidates& after,
                         const std::string& reason)
{
    if (before.empty()) return;
    const Cue::Candidate& first = before.front();
    for (const auto& a : after) {
        if (!a.sameItem(first)) continue;
        if (a.confidence < first.confidence - 0.001)
            notes.push_back(label + " " + candidateLabel(first) + ": " + percentText(first.confidence) + " → " +
                            percentText(a.confidence) + " (" + reason + " " + percentText(a.confidence) + ")");
        return;
    }
}

// Must run after propose() and needs its result, because an empty list of cues is what there is to
// explain.
void CuePlanner::noteNoCue(const std::string& label, const Candidates& list, const Cues& cues)
{
    if (!cues.empty() || list.empty()) return;
    const Cue::Candidate& t = list.front();
    if (t.confidence < claudeNewFrom)
        notes.push_back(label + " " + candidateLabel(t) + ": " + percentText(t.confidence) + " – unter " +
                        percentText(claudeNewFrom) + ", keine neue Vorahnung");
    else
        notes.push_back(label + " " + candidateLabel(t) +
                        ": kein neuer Cue (schon so gemeldet, schon sicher oder Sperre nach abgelaufener Vorahnung)");
}

CuePlanner::Candidates CuePlanner::notShown(const Candidates& list) const
{
    Candidates out;
    // Candidates without an ID have no entry to look up, so they pass.
    for (const auto& k : list)
        if (!k.id || !isShown(k.id, k.partID)) out.push_back(k);
    return out;
}

CuePlanner::Candidates CuePlanner::vettedCandidates(const Candidates& candidates, Cue::Kind art) const
{
    Candidates kept;
    // Works on copies, so the raw list stays unchanged for noteDropped() to compare against.
    for (Cue::Candidate k : candidates) {
        if (k.confidence < minConfidence) continue;
        const RunningOrder::Entry* e = k.id ? runningOrder.entryByID(*k.id) : nullptr;
        // An unknown ID is removed but the suggestion lives on as a free one if it has a passage
        // or a name. Announcements cannot do that, as they need an entry in the running order.
        if (k.id && !e) {
            k.id.reset();
            k.partID.reset();
        }
        if (!k.id) {
            if (art == Cue::Kind::announcement || (!k.passage && !k.name)) continue;
        } else {
            const bool fits = (art == Cue::Kind::verse && e->art == RunningOrderKind::verse) ||
                              (art == Cue::Kind::speaker && e->art == RunningOrderKind::name) ||
                              (art == Cue::Kind::announcement && e->art == RunningOrderKind::announcement);
            if (!fits) continue;
            // The model may name a part directly: "p2" inside entry "e1" becomes id "e1" with
            // partID "p2". A partID the entry does not list is dropped next.
            if (*k.id != e->id) {
                k.partID = *k.id;
                k.id = e->id;
            }
            if (k.partID && !(e->parts && std::any_of(e->parts->begin(), e->parts->end(),
                                                      [&](const RunningOrder::Part& t) { return t.id == *k.partID; })))
                k.partID.reset();
            // For known entries the text comes from the running order and replaces whatever the
            // model wrote.
            if (art == Cue::Kind::verse) {
                k.passage = runningOrder.passage(e->id, k.partID);
            } else if (art == Cue::Kind::speaker) {
                k.name = e->name;
            } else {
                k.name = e->title;
                k.passage.reset();
            }
        }
        // Of two candidates for the same item the earlier one in the answer stays.
        if (std::any_of(kept.begin(), kept.end(), [&](const Cue::Candidate& o) { return o.sameItem(k); })) continue;
        kept.push_back(std::move(k));
    }
    // Best first, with ties in the order of the answer, then cut to three: 0.6, 0.9, 0.6, 0.7
    // becomes 0.9, 0.7 and the first 0.6.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Cue::Candidate& a, const Cue::Candidate& b) { return a.confidence > b.confidence; });
    if (kept.size() > 3) kept.resize(3);
    return kept;
}

std::optional<std::pair<std::string, int>> CuePlanner::bookChapter(const std::optional<std::string>& id,
                                                                   const std::optional<std::string>& partID) const
{
    if (!id) return std::nullopt;
    const RunningOrder::Passage* s = passageOf(*id, partID);
    if (!s) return std::nullopt;
    return std::make_pair(s->reference.book, s->reference.chapter);
}

// True if the recent speech contains a Bible reference, one of the fixed phrases or a reading
// word. The parser gets the text as it is, while the phrases are written without umlauts and need
// the folded form.
bool CuePlanner::hasReadingSignal() const
{
    const std::string t = signalText();
    if (!BibleReferenceParser::references(t).empty()) return true;
    const std::string f = foldedLower(t);
    for (const auto phrase : ReadingAnnouncements::read)
        if (f.find(phrase) != std::string::npos) return true;
    for (const std::string_view phrase : {"jesus erzahlt", "jesus spricht", "gott sprach", "gott sagt", "schlagt auf",
                                          "aufschlagen", "aufgeschlagen", "zitiert"})
        if (f.find(phrase) != std::string::npos) return true;
    return lookaheadReadingWords().contains(f);
}

std::optional<CuePlanner::Reading> CuePlanner::currentReading(double now) const
{
    const auto at = verseOnAir();
    if (!at) return std::nullopt;
    const Active& a = active[*at];
    const auto& k = a.cue.candidates.front();
    const auto place = bookChapter(k.id, k.partID);
    if (!place) return std::nullopt;
    // A verse counts as being read if words of it were heard in the last 6 s, or if it was
    // confirmed less than 20 s ago and is not yet 0.9 read. At 0.95 with the last reading 7 s ago,
    // neither holds.
    const bool readNow = a.lastRead && now - *a.lastRead < 6;
    const bool fresh = (!a.cue.wasRead || *a.cue.wasRead < 0.9) && now - a.confirmedAt.value_or(a.created) < 20;
    if (!readNow && !fresh) return std::nullopt;
    // k.id is certain to be set here, since bookChapter() returns nothing without an ID.
    return Reading{place->first, place->second, *k.id};
}

std::optional<std::string> CuePlanner::headingID(std::optional<int> number) const
{
    // A spoken number is matched exactly, and an unknown one gives nothing rather than the next
    // heading. Without a number, or without a numbered list, the first heading after the position
    // that was not shown is taken.
    if (number && !numbers.empty()) {
        for (const auto& [id, n] : numbers)
            if (n == *number) return id;
        return std::nullopt;
    }
    for (const auto& h : headings) {
        const auto index = runningOrder.index(h.id);
        if (position && (!index || *index <= *position)) continue;
        if (shownParts.contains(h.id)) continue;
        if (std::find(shown.begin(), shown.end(), h.id) != shown.end()) continue;
        return h.id;
    }
    return std::nullopt;
}

// Returns true if the candidates may go to propose(). Otherwise they are held or dropped, with a
// note saying why. With the director switched off or unavailable, everything passes.
bool CuePlanner::passesDirector(Cue::Kind art, const Candidates& candidates, const std::string& reason, double now)
{
    if (!settings.cueDirectorThinker || !cueDirectorAvailable || candidates.empty()) return true;
    const Cue::Candidate& t = candidates.front();
    const double s = t.confidence;
    if (t.id) {
        const auto blocked = suppressed.find(*t.id);
        // The director's rejection holds until its time runs out, unless the new confidence
        // reaches 0.9.
        if (blocked != suppressed.end() && blocked->second > now && s < 0.9) {
            notes.push_back(candidateLabel(t) + ": vom Regie-Denker verworfen, noch " +
                            std::to_string(lookaheadRound(blocked->second - now)) + " s gesperrt");
            return false;
        }
    }
    // A hunch already in play for the same item may be updated without a new check.
    for (const auto& a : active)
        if (a.cue.art == art && a.cue.level == Cue::Level::hunch && !a.cue.candidates.empty() &&
            a.cue.candidates.front().sameItem(t))
            return true;
    if (s >= uncheckedFrom) return true;
    // A recent plan that names the entry or part with anything but wait counts as approval.
    if (lastPlan && now - lastPlan->at <= planGilt)
        for (const auto& step : lastPlan->plan.next)
            if (step.when != CueDirectorStep::When::wait &&
                ((t.id && step.id == *t.id) || (t.partID && step.id == *t.partID)))
                return true;
    // One suggestion per kind waits at a time, so a newer one replaces the older before the
    // director is asked.
    std::erase_if(held, [&](const Held& h) { return h.art == art; });
    held.push_back(Held{art, candidates, reason, now});
    wantCueDirector(CueDirectorRequest::Trigger::hunch);
    notes.push_back(candidateLabel(t) + " " + percentText(s) + ": unter " + percentText(uncheckedFrom) +
                    " – wartet auf Prüfung durch den Regie-Denker");
    return false;
}

CuePlanner::Cues CuePlanner::answer(const LookaheadAnswer& answer, std::int64_t request, double now)
{
    if (inFlight == request) inFlight.reset();
    notes.clear();
    if (paused) {
        notes.push_back("verworfen: KI-Regie pausiert");
        return {};
    }
    if (!allowed) {
        if (answer.verse || answer.speaker || answer.announcement)
            notes.push_back("verworfen: gerade nicht erlaubt (Lobpreis/Pause)");
        return {};
    }
    Cues result;
    if (answer.verse) {
        const auto& v = *answer.verse;
        const Candidates vetted = vettedCandidates(v.candidates, Cue::Kind::verse);
        noteDropped("Vers", v.candidates, vetted);
        // The order matters for the notes: vetted against capped shows what was already shown, and
        // then how far the cap reached.
        Candidates capped = notShown(vetted);
        lookaheadCap(capped, claudeVerseCap);
        noteShown("Vers", vetted, capped);
        noteCap("Vers", vetted, capped, "Claude allein höchstens");
        Candidates list = capped;
        // Without a sign of reading, a verse stays at 0.5 or lower, so 0.95 from the model ends up
        // there too.
        if (!hasReadingSignal()) {
            lookaheadCap(list, 0.5);
            noteCap("Vers", capped, list, "kein Lese-Signal → höchstens");
        }
        if (const auto reading = currentReading(now)) {
            const std::size_t before = list.size();
            // While a verse is being read, other entries from the same chapter are most likely the
            // same reading. With an entry from John 3 on air, another from John 3 goes, while one
            // from John 4 or one without an ID stays.
            std::erase_if(list, [&](const Cue::Candidate& k) {
                if (!k.id || *k.id == reading->id) return false;
                const auto place = bookChapter(k.id, k.partID);
                return place && place->first == reading->book && place->second == reading->chapter;
            });
            if (list.size() < before)
                notes.push_back("Vers: anderer Vers aus dem Kapitel, das gerade gelesen wird → gestrichen");
        }
        if (passesDirector(Cue::Kind::verse, list, v.reason, now)) {
            Cues cues = propose(Cue::Kind::verse, list, v.reason, Cue::Source::claude, now);
            noteNoCue("Vers", list, cues);
            lookaheadAppend(result, std::move(cues));
        }
    }
    if (answer.speaker) {
        const auto& v = *answer.speaker;
        const Candidates vetted = vettedCandidates(v.candidates, Cue::Kind::speaker);
        noteDropped("Redner", v.candidates, vetted);
        Candidates capped = notShown(vetted);
        // The model alone gets a speaker no higher than 0.85, the same value a self-introduction
        // has as a hunch.
        lookaheadCap(capped, 0.85);
        noteShown("Redner", vetted, capped);
        noteCap("Redner", vetted, capped, "Claude allein nie sicher, höchstens");
        if (passesDirector(Cue::Kind::speaker, capped, v.reason, now)) {
            Cues cues = propose(Cue::Kind::speaker, capped, v.reason, Cue::Source::claude, now);
            noteNoCue("Redner", capped, cues);
            lookaheadAppend(result, std::move(cues));
        }
    }
    if (answer.announcement) {
        const auto& v = *answer.announcement;
        const std::string signal = foldedLower(signalText());
        const Candidates vetted = vettedCandidates(v.candidates, Cue::Kind::announcement);
        noteDropped("Ansage", v.candidates, vetted);
        const Candidates fresh = notShown(vetted);
        noteShown("Ansage", vetted, fresh);
        const auto isHeading = [&](const std::optional<std::string>& id) {
            return id && std::any_of(headings.begin(), headings.end(),
                                     [&](const RunningOrder::Entry& h) { return h.id == *id; });
        };
        // The next heading in order is the one that may keep its full confidence when its title
        // was spoken.
        const auto next = headingID(std::nullopt);
        Candidates list = fresh;
        for (auto& c : list) {
            const RunningOrder::Entry* e = c.id ? runningOrder.entryByID(*c.id) : nullptr;
            if (!e) continue;
            const bool titleSaid = Outline::titleSaid(e->title.value_or(""), signal, false, settings.congregation);
            if (isHeading(c.id)) {
                // Shortly after a marker the heading keeps its confidence. Later, a spoken title
                // leaves the next heading as it is and limits others to 0.85, while a title not
                // spoken limits it to headingCap.
                if (now - lastMarkerAt <= markerGilt) continue;
                if (titleSaid) {
                    if (next != c.id) c.confidence = std::min(c.confidence, 0.85);
                } else {
                    c.confidence = std::min(c.confidence, headingCap);
                }
            } else if (c.confidence >= 0.9 && !Outline::screenSignal(signal) && !titleSaid) {
                // Affects ordinary announcements from 0.9 up that have neither a screen signal nor
                // a spoken title. Lower ones stay as they are.
                c.confidence = announcementWithoutSignal;
            }
        }
        // The limits differ from candidate to candidate, so the order may have changed. The
        // director's check and the notes read the front as the best one.
        std::stable_sort(list.begin(), list.end(),
                         [](const Cue::Candidate& a, const Cue::Candidate& b) { return a.confidence > b.confidence; });
        if (!list.empty()) {
            const Cue::Candidate& top = list.front();
            // Looks up the same item in the list from before the limits, since the new front need
            // not have been the old one.
            const auto old = std::find_if(fresh.begin(), fresh.end(),
                                          [&](const Cue::Candidate& f) { return top.id ? f.id == top.id : !f.id; });
            if (old != fresh.end() && old->confidence - 0.001 > top.confidence)
                notes.push_back("Ansage " + candidateLabel(top) + ": " + percentText(old->confidence) + " → " +
                                percentText(top.confidence) + " (" +
                                (isHeading(top.id) ? "Überschrift ohne Ankündigung/wörtlichen Titel"
                                                   : "kein Leinwand-Signal, Titel nicht gesagt") +
                                ")");
        }
        if (passesDirector(Cue::Kind::announcement, list, v.reason, now)) {
            Cues cues = propose(Cue::Kind::announcement, list, v.reason, Cue::Source::claude, now);
            noteNoCue("Ansage", list, cues);
            lookaheadAppend(result, std::move(cues));
        }
    }
    return result;
}

} // namespace kelvane
