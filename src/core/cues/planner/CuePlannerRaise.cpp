#include <algorithm>
#include <cmath>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

bool raiseIsRuleSource(Cue::Quelle q)
{
    return q == Cue::Quelle::stelle || q == Cue::Quelle::vorstellung || q == Cue::Quelle::gliederung ||
           q == Cue::Quelle::leinwand;
}

// The sure cue already holds this candidate: the same entry (parts aside), or without ids the
// same passage text, else the same name.
bool raiseHoldsSame(const Cue::Kandidat& first, const Cue::Kandidat& kandidat)
{
    if (kandidat.id) return first.id == kandidat.id;
    if (first.id) return false;
    const auto& mine = kandidat.stelle ? kandidat.stelle : kandidat.name;
    const auto& theirs = first.stelle ? first.stelle : first.name;
    return mine == theirs;
}

} // namespace

std::string CuePlanner::foldedLower(std::string_view text)
{
    std::string f = Ablauf::fold(text);
    const bool ascii = std::all_of(f.begin(), f.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? f : text::lower(f);
}

std::optional<std::size_t> CuePlanner::findActive(Cue::Art art, Cue::Stufe stufe) const
{
    for (std::size_t i = 0; i < active.size(); ++i)
        if (active[i].cue.art == art && active[i].cue.stufe == stufe) return i;
    return std::nullopt;
}

bool CuePlanner::sureWithID(Cue::Art art, const std::string& id) const
{
    return std::any_of(active.begin(), active.end(), [&](const Active& a) {
        return a.cue.art == art && a.cue.stufe == Cue::Stufe::sicher && !a.cue.kandidaten.empty() &&
               a.cue.kandidaten.front().id == id;
    });
}

bool CuePlanner::coveredByOverview(const std::optional<std::string>& id, double now) const
{
    if (!id) return false;
    const Ablauf::Eintrag* e = ablauf.eintrag(*id);
    if (!e || e->art != AblaufArt::ansage || !e->titel) return false;
    const std::string title = foldedLower(*e->titel);
    if (text::codePointCount(title) <= 4) return false;
    for (const auto& [shownID, at] : shownAt) {
        if (now - at > uebersichtSperre) continue;
        const Ablauf::Eintrag* other = ablauf.eintrag(shownID);
        if (!other || other->id == e->id || other->art != AblaufArt::ansage) continue;
        if (other->text && foldedLower(*other->text).find(title) != std::string::npos) return true;
        if (!other->teile) continue;
        for (const auto& t : *other->teile)
            if (t.text && foldedLower(*t.text).find(title) != std::string::npos) return true;
    }
    return false;
}

CuePlanner::Cues CuePlanner::propose(Cue::Art art, Kandidaten kandidaten, const std::string& grund, Cue::Quelle quelle,
                                     double now)
{
    if (kandidaten.empty()) return {};
    const bool claude = quelle == Cue::Quelle::claude;
    double s = kandidaten.front().sicherheit;
    if (art == Cue::Art::ansage && claude && s >= 0.9 && coveredByOverview(kandidaten.front().id, now)) {
        kandidaten.front().sicherheit = 0.85;
        s = 0.85;
    }
    const Cue::Kandidat& top = kandidaten.front();
    if (art != Cue::Art::vers && claude && s >= sprecherSicherAb)
        return raiseSure(art, top, Cue::Quelle::claude, grund, now);
    for (const auto& a : active)
        if (a.cue.art == art && a.cue.stufe == Cue::Stufe::sicher && !a.cue.kandidaten.empty() &&
            a.cue.kandidaten.front().sameItem(top))
            return {};
    const auto waiting = findActive(art, Cue::Stufe::vorahnung);
    if (claude && s < claudeNeuAb && !waiting) return {};
    const bool isAnsage = art == Cue::Art::ansage;
    if (claude && s < (isAnsage ? 0.9 : 0.85)) {
        if (const auto key = candidateKey(top)) {
            const auto expired = abgelaufen.find(*key);
            if (expired != abgelaufen.end() && now - expired->second < (isAnsage ? ansageSperre : wiederAhnenNach)) {
                const bool same = std::any_of(active.begin(), active.end(), [&](const Active& a) {
                    return a.cue.art == art && a.cue.stufe == Cue::Stufe::vorahnung && !a.cue.kandidaten.empty() &&
                           a.cue.kandidaten.front().sameItem(top);
                });
                if (!same) return {};
            }
        }
    }
    if (!waiting) {
        Active record;
        record.cue = Cue(takeCueID(), art, Cue::Stufe::vorahnung, std::move(kandidaten), grund, latestSeq, quelle, now);
        record.created = record.updated = now;
        active.push_back(std::move(record));
        return {active.back().cue};
    }
    Active& w = active[*waiting];
    const bool hasFirst = !w.cue.kandidaten.empty();
    if (hasFirst) {
        const Cue::Kandidat& first = w.cue.kandidaten.front();
        const bool guarded = (claude && raiseIsRuleSource(w.cue.quelle)) ||
                             (quelle == Cue::Quelle::regie && w.cue.quelle == Cue::Quelle::leinwand);
        if (guarded && !top.sameItem(first) && s < first.sicherheit) return {};
    }
    if (now - w.created < maxVorahnungLife) w.updated = now;
    const bool worth = !(hasFirst && top.sameItem(w.cue.kandidaten.front()) &&
                         std::abs(s - w.cue.kandidaten.front().sicherheit) < 0.15);
    w.cue.kandidaten = std::move(kandidaten);
    if (!worth) return {};
    w.cue.grund = grund;
    w.cue.quelle = quelle;
    w.cue.seq = latestSeq;
    w.cue.t = now;
    return {w.cue};
}

CuePlanner::Cues CuePlanner::proposeTimed(Cue::Art art, const Cue::Kandidat& kandidat, const std::string& grund,
                                          const std::optional<std::string>& wann, std::optional<double> inS, double now)
{
    Cues result = propose(art, {kandidat}, grund, Cue::Quelle::regie, now);
    Active* found = nullptr;
    for (auto& a : active)
        if (a.cue.art == art && a.cue.stufe == Cue::Stufe::vorahnung && !a.cue.kandidaten.empty() &&
            a.cue.kandidaten.front().sameItem(kandidat)) {
            found = &a;
            break;
        }
    if (!found) return result;
    Cue& cue = found->cue;
    const bool changed = !(cue.wann && cue.wann == wann && cue.inS == inS);
    cue.wann = wann;
    cue.inS = inS;
    for (auto& c : result)
        if (c.id == cue.id) {
            c = cue;
            return result;
        }
    if (changed) {
        cue.grund = grund;
        cue.quelle = Cue::Quelle::regie;
        cue.seq = latestSeq;
        cue.t = now;
        result.push_back(cue);
    }
    return result;
}

CuePlanner::Cues CuePlanner::raiseSure(Cue::Art art, Cue::Kandidat kandidat, Cue::Quelle quelle,
                                       const std::string& grund, double now)
{
    for (auto& a : active) {
        if (a.cue.art != art || a.cue.stufe != Cue::Stufe::sicher || a.cue.kandidaten.empty()) continue;
        const Cue::Kandidat& first = a.cue.kandidaten.front();
        if (!raiseHoldsSame(first, kandidat)) continue;
        a.confirmedAt = now;
        a.sentencesSince = 0;
        if (!kandidat.teil) kandidat.teil = first.teil;
        if (kandidat.teil == first.teil) {
            if (quelle == a.cue.quelle || (quelle != Cue::Quelle::zitat && quelle != Cue::Quelle::stimme)) return {};
        } else {
            a.leseTeil.reset();
            a.gemeldet = 0;
            a.cue.gelesen.reset();
        }
        a.cue.kandidaten = {std::move(kandidat)};
        a.cue.quelle = quelle;
        a.cue.grund = grund;
        a.cue.seq = latestSeq;
        a.cue.t = now;
        return {a.cue};
    }
    std::optional<std::int64_t> waitingID;
    for (const auto& a : active)
        if (a.cue.art == art && a.cue.stufe == Cue::Stufe::vorahnung &&
            std::any_of(a.cue.kandidaten.begin(), a.cue.kandidaten.end(),
                        [&](const Cue::Kandidat& k) { return k.sameItem(kandidat); })) {
            waitingID = a.cue.id;
            break;
        }
    Cues result;
    for (std::size_t i = active.size(); i-- > 0;)
        if (active[i].cue.art == art && active[i].cue.stufe == Cue::Stufe::sicher)
            result.push_back(endCue(i, "abgelöst", now));
    const std::optional<std::string> entryID = kandidat.id;
    Active* record = nullptr;
    if (waitingID)
        for (auto& a : active)
            if (a.cue.id == *waitingID) record = &a;
    if (record) {
        record->cue.stufe = Cue::Stufe::sicher;
        record->cue.kandidaten = {std::move(kandidat)};
        record->cue.quelle = quelle;
        record->cue.grund = grund;
        record->cue.seq = latestSeq;
        record->cue.t = now;
        record->updated = now;
        record->confirmedAt = now;
        record->sentencesSince = 0;
    } else {
        Active fresh;
        fresh.cue = Cue(takeCueID(), art, Cue::Stufe::sicher, {std::move(kandidat)}, grund, latestSeq, quelle, now);
        fresh.created = fresh.updated = now;
        fresh.confirmedAt = now;
        active.push_back(std::move(fresh));
        record = &active.back();
    }
    Cue made = record->cue;
    if (entryID) {
        sicherAt[*entryID] = now;
        armed.erase(*entryID);
        std::erase_if(held, [&](const Gehalten& h) { return !h.list.empty() && h.list.front().id == entryID; });
        position = ablauf.index(*entryID);
    }
    if (quelle != Cue::Quelle::regie) wantRegie(RegieRequest::Trigger::einblendung);
    result.push_back(std::move(made));
    return result;
}

std::string CuePlanner::bezeichnung(const std::optional<std::string>& id, const std::optional<std::string>& teil) const
{
    if (!id) return "?";
    const Ablauf::Eintrag* e = ablauf.eintrag(*id);
    if (!e) return *id;
    std::optional<std::string> part = teil;
    if (!part && e->id != *id) part = *id;
    std::string out = e->id;
    if (part) out += "/" + *part;
    std::string detail;
    if (auto s = ablauf.stelle(e->id, part))
        detail = *s;
    else if (e->name)
        detail = *e->name;
    else if (e->titel)
        detail = *e->titel;
    if (!detail.empty()) out += " " + detail;
    return out;
}

Cue::Art CuePlanner::artOf(Ablauf::Art art)
{
    switch (art) {
    case AblaufArt::vers: return Cue::Art::vers;
    case AblaufArt::name: return Cue::Art::sprecher;
    case AblaufArt::ansage: return Cue::Art::ansage;
    }
    return Cue::Art::vers;
}

std::string CuePlanner::candidateLabel(const Cue::Kandidat& k)
{
    if (k.id) return k.teil ? *k.id + "/" + *k.teil : *k.id;
    if (k.stelle) return *k.stelle;
    if (k.name) return *k.name;
    return "frei";
}

std::optional<std::string> CuePlanner::candidateKey(const Cue::Kandidat& k)
{
    if (!k.id) return std::nullopt;
    return *k.id + "/" + k.teil.value_or("");
}

Cue::Kandidat CuePlanner::candidate(const std::string& id, Ablauf::Art art, const std::optional<std::string>& teil,
                                    double sicherheit) const
{
    const Ablauf::Eintrag* e = ablauf.eintrag(id);
    switch (art) {
    case AblaufArt::vers: return Cue::Kandidat(id, teil, ablauf.stelle(id, teil), std::nullopt, sicherheit);
    case AblaufArt::name: return Cue::Kandidat(id, std::nullopt, std::nullopt, e ? e->name : std::nullopt, sicherheit);
    case AblaufArt::ansage:
        return Cue::Kandidat(id, std::nullopt, std::nullopt, e ? e->titel : std::nullopt, sicherheit);
    }
    return Cue::Kandidat(id, teil, std::nullopt, std::nullopt, sicherheit);
}

} // namespace kelvane
