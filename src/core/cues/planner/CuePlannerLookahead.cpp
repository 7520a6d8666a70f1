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

void lookaheadCap(CuePlanner::Kandidaten& list, double cap)
{
    for (auto& k : list) k.sicherheit = std::min(k.sicherheit, cap);
}

const text::Regex& lookaheadReadingWords()
{
    static const text::Regex pattern(
        "\\b(?:verse?\\s+\\d|kapitel\\s+\\d|lesen|lese|liest|vorlesen|gelesen|steht|heisst "
        "es|es heisst|schreibt|sagt folgendes|folgendes|bibel|bibelvers|text|vers)\\b");
    return pattern;
}

long lookaheadRound(double x) { return std::lround(x + std::copysign(1e-9, x)); }

} // namespace

std::string CuePlanner::percentText(double sicherheit)
{
    return std::to_string(lookaheadRound(sicherheit * 100)) + " %";
}

void CuePlanner::noteDropped(const std::string& label, const Kandidaten& raw, const Kandidaten& vetted)
{
    std::size_t weak = 0, other = 0;
    for (const auto& r : raw) {
        const RunningOrder::Eintrag* e = r.id ? runningOrder.eintrag(*r.id) : nullptr;
        bool missing = false;
        if (e)
            missing = std::none_of(vetted.begin(), vetted.end(), [&](const Cue::Kandidat& v) { return v.id == e->id; });
        else
            missing = std::none_of(vetted.begin(), vetted.end(), [](const Cue::Kandidat& v) { return !v.id; });
        if (!missing) continue;
        if (r.sicherheit < minConfidence)
            ++weak;
        else
            ++other;
    }
    if (weak > 0)
        notizen.push_back(label + ": " + std::to_string(weak) + " unter " + percentText(minConfidence) +
                          " → ignoriert");
    if (other > 0)
        notizen.push_back(label + ": " + std::to_string(other) +
                          " Kandidat(en) nicht im Ablauf oder falsche Art → ignoriert");
}

void CuePlanner::noteShown(const std::string& label, const Kandidaten& before, const Kandidaten& after)
{
    std::string labels;
    for (const auto& k : before) {
        if (std::any_of(after.begin(), after.end(), [&](const Cue::Kandidat& a) { return a.sameItem(k); })) continue;
        if (!labels.empty()) labels += ", ";
        labels += candidateLabel(k);
    }
    if (!labels.empty()) notizen.push_back(label + ": " + labels + " schon gezeigt → gestrichen");
}

void CuePlanner::noteCap(const std::string& label, const Kandidaten& before, const Kandidaten& after,
                         const std::string& grund)
{
    if (before.empty()) return;
    const Cue::Kandidat& first = before.front();
    for (const auto& a : after) {
        if (!a.sameItem(first)) continue;
        if (a.sicherheit < first.sicherheit - 0.001)
            notizen.push_back(label + " " + candidateLabel(first) + ": " + percentText(first.sicherheit) + " → " +
                              percentText(a.sicherheit) + " (" + grund + " " + percentText(a.sicherheit) + ")");
        return;
    }
}

void CuePlanner::noteNoCue(const std::string& label, const Kandidaten& list, const Cues& cues)
{
    if (!cues.empty() || list.empty()) return;
    const Cue::Kandidat& t = list.front();
    if (t.sicherheit < claudeNewFrom)
        notizen.push_back(label + " " + candidateLabel(t) + ": " + percentText(t.sicherheit) + " – unter " +
                          percentText(claudeNewFrom) + ", keine neue Vorahnung");
    else
        notizen.push_back(label + " " + candidateLabel(t) +
                          ": kein neuer Cue (schon so gemeldet, schon sicher oder Sperre nach abgelaufener Vorahnung)");
}

CuePlanner::Kandidaten CuePlanner::notShown(const Kandidaten& list) const
{
    Kandidaten out;
    for (const auto& k : list)
        if (!k.id || !isShown(k.id, k.teil)) out.push_back(k);
    return out;
}

CuePlanner::Kandidaten CuePlanner::vettedCandidates(const Kandidaten& candidates, Cue::Art art) const
{
    Kandidaten kept;
    for (Cue::Kandidat k : candidates) {
        if (k.sicherheit < minConfidence) continue;
        const RunningOrder::Eintrag* e = k.id ? runningOrder.eintrag(*k.id) : nullptr;
        if (k.id && !e) {
            k.id.reset();
            k.teil.reset();
        }
        if (!k.id) {
            if (art == Cue::Art::announcement || (!k.stelle && !k.name)) continue;
        } else {
            const bool fits = (art == Cue::Art::vers && e->art == RunningOrderKind::vers) ||
                              (art == Cue::Art::sprecher && e->art == RunningOrderKind::name) ||
                              (art == Cue::Art::announcement && e->art == RunningOrderKind::announcement);
            if (!fits) continue;
            if (*k.id != e->id) {
                k.teil = *k.id;
                k.id = e->id;
            }
            if (k.teil && !(e->teile && std::any_of(e->teile->begin(), e->teile->end(),
                                                    [&](const RunningOrder::Teil& t) { return t.id == *k.teil; })))
                k.teil.reset();
            if (art == Cue::Art::vers) {
                k.stelle = runningOrder.stelle(e->id, k.teil);
            } else if (art == Cue::Art::sprecher) {
                k.name = e->name;
            } else {
                k.name = e->titel;
                k.stelle.reset();
            }
        }
        if (std::any_of(kept.begin(), kept.end(), [&](const Cue::Kandidat& o) { return o.sameItem(k); })) continue;
        kept.push_back(std::move(k));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Cue::Kandidat& a, const Cue::Kandidat& b) { return a.sicherheit > b.sicherheit; });
    if (kept.size() > 3) kept.resize(3);
    return kept;
}

std::optional<std::pair<std::string, int>> CuePlanner::bookChapter(const std::optional<std::string>& id,
                                                                   const std::optional<std::string>& teil) const
{
    if (!id) return std::nullopt;
    const RunningOrder::Stelle* s = passageOf(*id, teil);
    if (!s) return std::nullopt;
    return std::make_pair(s->reference.book, s->reference.chapter);
}

bool CuePlanner::hasReadingSignal() const
{
    const std::string t = signalText();
    if (!BibleReferenceParser::references(t).empty()) return true;
    const std::string f = foldedLower(t);
    for (const auto phrase : ReadingAnnouncements::lesen)
        if (f.find(phrase) != std::string::npos) return true;
    for (const std::string_view phrase : {"jesus erzahlt", "jesus spricht", "gott sprach", "gott sagt", "schlagt auf",
                                          "aufschlagen", "aufgeschlagen", "zitiert"})
        if (f.find(phrase) != std::string::npos) return true;
    return lookaheadReadingWords().contains(f);
}

std::optional<CuePlanner::Lesung> CuePlanner::currentReading(double now) const
{
    const auto at = verseOnAir();
    if (!at) return std::nullopt;
    const Active& a = active[*at];
    const auto& k = a.cue.candidates.front();
    const auto place = bookChapter(k.id, k.teil);
    if (!place) return std::nullopt;
    const bool readNow = a.lastRead && now - *a.lastRead < 6;
    const bool fresh = (!a.cue.wasRead || *a.cue.wasRead < 0.9) && now - a.confirmedAt.value_or(a.created) < 20;
    if (!readNow && !fresh) return std::nullopt;
    return Lesung{place->first, place->second, *k.id};
}

std::optional<std::string> CuePlanner::headingID(std::optional<int> number) const
{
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

bool CuePlanner::passesDirector(Cue::Art art, const Kandidaten& candidates, const std::string& grund, double now)
{
    if (!settings.cueDirectorThinker || !cueDirectorAvailable || candidates.empty()) return true;
    const Cue::Kandidat& t = candidates.front();
    const double s = t.sicherheit;
    if (t.id) {
        const auto blocked = suppressed.find(*t.id);
        if (blocked != suppressed.end() && blocked->second > now && s < 0.9) {
            notizen.push_back(candidateLabel(t) + ": vom Regie-Denker verworfen, noch " +
                              std::to_string(lookaheadRound(blocked->second - now)) + " s gesperrt");
            return false;
        }
    }
    for (const auto& a : active)
        if (a.cue.art == art && a.cue.stufe == Cue::Stufe::hunch && !a.cue.candidates.empty() &&
            a.cue.candidates.front().sameItem(t))
            return true;
    if (s >= uncheckedFrom) return true;
    if (lastPlan && now - lastPlan->at <= planGilt)
        for (const auto& step : lastPlan->plan.naechste)
            if (step.when != CueDirectorStep::Wann::warten &&
                ((t.id && step.id == *t.id) || (t.teil && step.id == *t.teil)))
                return true;
    std::erase_if(held, [&](const Gehalten& h) { return h.art == art; });
    held.push_back(Gehalten{art, candidates, grund, now});
    wantCueDirector(CueDirectorRequest::Trigger::hunch);
    notizen.push_back(candidateLabel(t) + " " + percentText(s) + ": unter " + percentText(uncheckedFrom) +
                      " – wartet auf Prüfung durch den Regie-Denker");
    return false;
}

CuePlanner::Cues CuePlanner::answer(const LookaheadAnswer& answer, std::int64_t request, double now)
{
    if (inFlight == request) inFlight.reset();
    notizen.clear();
    if (pausiert) {
        notizen.push_back("verworfen: KI-Regie pausiert");
        return {};
    }
    if (!allowed) {
        if (answer.vers || answer.sprecher || answer.announcement)
            notizen.push_back("verworfen: gerade nicht erlaubt (Lobpreis/Pause)");
        return {};
    }
    Cues result;
    if (answer.vers) {
        const auto& v = *answer.vers;
        const Kandidaten vetted = vettedCandidates(v.candidates, Cue::Art::vers);
        noteDropped("Vers", v.candidates, vetted);
        Kandidaten capped = notShown(vetted);
        lookaheadCap(capped, claudeVerseCap);
        noteShown("Vers", vetted, capped);
        noteCap("Vers", vetted, capped, "Claude allein höchstens");
        Kandidaten list = capped;
        if (!hasReadingSignal()) {
            lookaheadCap(list, 0.5);
            noteCap("Vers", capped, list, "kein Lese-Signal → höchstens");
        }
        if (const auto reading = currentReading(now)) {
            const std::size_t before = list.size();
            std::erase_if(list, [&](const Cue::Kandidat& k) {
                if (!k.id || *k.id == reading->id) return false;
                const auto place = bookChapter(k.id, k.teil);
                return place && place->first == reading->book && place->second == reading->chapter;
            });
            if (list.size() < before)
                notizen.push_back("Vers: anderer Vers aus dem Kapitel, das gerade gelesen wird → gestrichen");
        }
        if (passesDirector(Cue::Art::vers, list, v.grund, now)) {
            Cues cues = propose(Cue::Art::vers, list, v.grund, Cue::Quelle::claude, now);
            noteNoCue("Vers", list, cues);
            lookaheadAppend(result, std::move(cues));
        }
    }
    if (answer.sprecher) {
        const auto& v = *answer.sprecher;
        const Kandidaten vetted = vettedCandidates(v.candidates, Cue::Art::sprecher);
        noteDropped("Redner", v.candidates, vetted);
        Kandidaten capped = notShown(vetted);
        lookaheadCap(capped, 0.85);
        noteShown("Redner", vetted, capped);
        noteCap("Redner", vetted, capped, "Claude allein nie sicher, höchstens");
        if (passesDirector(Cue::Art::sprecher, capped, v.grund, now)) {
            Cues cues = propose(Cue::Art::sprecher, capped, v.grund, Cue::Quelle::claude, now);
            noteNoCue("Redner", capped, cues);
            lookaheadAppend(result, std::move(cues));
        }
    }
    if (answer.announcement) {
        const auto& v = *answer.announcement;
        const std::string signal = foldedLower(signalText());
        const Kandidaten vetted = vettedCandidates(v.candidates, Cue::Art::announcement);
        noteDropped("Ansage", v.candidates, vetted);
        const Kandidaten fresh = notShown(vetted);
        noteShown("Ansage", vetted, fresh);
        const auto isHeading = [&](const std::optional<std::string>& id) {
            return id && std::any_of(headings.begin(), headings.end(),
                                     [&](const RunningOrder::Eintrag& h) { return h.id == *id; });
        };
        const auto next = headingID(std::nullopt);
        Kandidaten list = fresh;
        for (auto& c : list) {
            const RunningOrder::Eintrag* e = c.id ? runningOrder.eintrag(*c.id) : nullptr;
            if (!e) continue;
            const bool titleSaid = Outline::titelGesagt(e->titel.value_or(""), signal, false, settings.congregation);
            if (isHeading(c.id)) {
                if (now - lastMarkerAt <= markerGilt) continue;
                if (titleSaid) {
                    if (next != c.id) c.sicherheit = std::min(c.sicherheit, 0.85);
                } else {
                    c.sicherheit = std::min(c.sicherheit, headingCap);
                }
            } else if (c.sicherheit >= 0.9 && !Outline::screenSignal(signal) && !titleSaid) {
                c.sicherheit = announcementWithoutSignal;
            }
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const Cue::Kandidat& a, const Cue::Kandidat& b) { return a.sicherheit > b.sicherheit; });
        if (!list.empty()) {
            const Cue::Kandidat& top = list.front();
            const auto old = std::find_if(fresh.begin(), fresh.end(),
                                          [&](const Cue::Kandidat& f) { return top.id ? f.id == top.id : !f.id; });
            if (old != fresh.end() && old->sicherheit - 0.001 > top.sicherheit)
                notizen.push_back("Ansage " + candidateLabel(top) + ": " + percentText(old->sicherheit) + " → " +
                                  percentText(top.sicherheit) + " (" +
                                  (isHeading(top.id) ? "Überschrift ohne Ankündigung/wörtlichen Titel"
                                                     : "kein Leinwand-Signal, Titel nicht gesagt") +
                                  ")");
        }
        if (passesDirector(Cue::Art::announcement, list, v.grund, now)) {
            Cues cues = propose(Cue::Art::announcement, list, v.grund, Cue::Quelle::claude, now);
            noteNoCue("Ansage", list, cues);
            lookaheadAppend(result, std::move(cues));
        }
    }
    return result;
}

} // namespace kelvane
