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

const char* planAusblendenWord(RegieAusblenden::Wann wann)
{
    switch (wann) {
    case RegieAusblenden::Wann::jetzt: return "jetzt";
    case RegieAusblenden::Wann::inS: return "in_s";
    case RegieAusblenden::Wann::nachLesen: return "nach_lesen";
    }
    return "";
}

struct PlanStep {
    const RegieSchritt* step;
    Cue::Art art;
    Cue::Kandidat kandidat;
};

} // namespace

CuePlanner::Cues CuePlanner::regie(const RegiePlan& plan, std::int64_t request, double askedAt, double now)
{
    regieTakt.finished(request);
    notizen.clear();
    if (pausiert) {
        notizen.push_back("verworfen: KI-Regie pausiert");
        return {};
    }
    if (!allowed) {
        if (!plan.naechste.empty() || plan.ausblenden)
            notizen.push_back("verworfen: gerade nicht erlaubt (Lobpreis/Pause)");
        return {};
    }
    lastPlan = LetzterPlan{now, plan};

    std::vector<PlanStep> accepted;
    for (const auto& step : plan.naechste) {
        const double s = step.sicherheit;
        if (s < minSicherheit) {
            notizen.push_back((step.teil ? *step.teil : step.id) + ": " + percentText(s) + " – zu unsicher, ignoriert");
            continue;
        }
        const Ablauf::Eintrag* e = ablauf.eintrag(step.id);
        if (!e) {
            notizen.push_back(step.id + ": nicht im Ablauf, ignoriert");
            continue;
        }
        const Cue::Art art = artOf(e->art);
        const double rounded = std::min(1.0, std::round(s * 100) / 100);
        const auto vetted =
            vettedCandidates({Cue::Kandidat(step.id, step.teil, std::nullopt, std::nullopt, rounded)}, art);
        if (vetted.empty()) continue;
        const Cue::Kandidat& k = vetted.front();
        if (std::any_of(accepted.begin(), accepted.end(), [&](const PlanStep& a) { return a.kandidat.id == k.id; }))
            continue;
        const double threshold = art == Cue::Art::vers ? regieVersSicherAb : regieSicherAb;
        if (step.wann == RegieSchritt::Wann::jetzt && s < threshold)
            notizen.push_back(candidateLabel(k) + " jetzt mit " + percentText(s) + ": unter " + percentText(threshold) +
                              " → nur Vorahnung");
        if (step.wann == RegieSchritt::Wann::beiBeginnLesen && art == Cue::Art::vers)
            notizen.push_back(candidateLabel(k) + ": vorgemerkt – sicher erst, wenn die Erkennung das Lesen hört");
        accepted.push_back({&step, art, k});
    }
    std::set<std::string> expected, waiting;
    for (const auto& a : accepted)
        (a.step->wann == RegieSchritt::Wann::warten ? waiting : expected).insert(*a.kandidat.id);

    Cues ended;
    for (std::size_t i = active.size(); i-- > 0;) {
        const Active& a = active[i];
        const Cue& c = a.cue;
        if (c.stufe != Cue::Stufe::vorahnung || (c.quelle != Cue::Quelle::claude && c.quelle != Cue::Quelle::regie) ||
            a.created > askedAt || c.kandidaten.empty() || !c.kandidaten.front().id)
            continue;
        const bool named = std::any_of(c.kandidaten.begin(), c.kandidaten.end(),
                                       [&](const Cue::Kandidat& k) { return k.id && expected.contains(*k.id); });
        if (named) continue;
        const std::string x = *c.kandidaten.front().id;
        const bool notYet = waiting.contains(x);
        suppressed[x] = now + verworfenFuer;
        notizen.push_back("Vorahnung " + x + " beendet (" + (notYet ? "noch nicht" : "nicht erwartet") + "), " +
                          std::to_string(static_cast<int>(verworfenFuer)) + " s gesperrt");
        ended.push_back(endCue(i, notYet ? "Regie: noch nicht" : "Regie: nicht erwartet", now));
    }
    for (const auto& id : waiting)
        if (!expected.contains(id)) suppressed[id] = now + verworfenFuer;

    Cues released;
    std::vector<Gehalten> waitingGuesses = std::move(held);
    held.clear();
    for (const auto& h : waitingGuesses) {
        if (now - h.at > 23 || h.list.empty()) continue;
        const Cue::Kandidat& t = h.list.front();
        if (t.id && expected.contains(*t.id)) {
            notizen.push_back("schnelle Vorahnung " + candidateLabel(t) + " geprüft: erwartet → geht hinaus");
            planAppend(released, propose(h.art, h.list, h.grund, Cue::Quelle::claude, now));
        } else {
            notizen.push_back("schnelle Vorahnung " + candidateLabel(t) + " geprüft: nicht erwartet → bleibt dunkel");
        }
    }

    Cues steps;
    for (const auto& a : accepted) {
        const RegieSchritt& step = *a.step;
        if (step.wann == RegieSchritt::Wann::warten) continue;
        const std::string& x = *a.kandidat.id;
        const double s = step.sicherheit;
        const double threshold = a.art == Cue::Art::vers ? regieVersSicherAb : regieSicherAb;
        suppressed.erase(x);
        switch (step.wann) {
        case RegieSchritt::Wann::jetzt:
            if (s >= threshold)
                planAppend(steps, raiseSure(a.art, a.kandidat, Cue::Quelle::regie, step.grund, now));
            else
                planAppend(steps, proposeTimed(a.art, a.kandidat, step.grund, std::string("jetzt"), std::nullopt, now));
            break;
        case RegieSchritt::Wann::beiBeginnLesen:
            planAppend(steps,
                       proposeTimed(a.art, a.kandidat, step.grund, std::string("bei_beginn_lesen"), std::nullopt, now));
            if (a.art == Cue::Art::vers) armed[x] = Bereit{a.kandidat, now + bereitFuer, step.grund};
            break;
        case RegieSchritt::Wann::inS: {
            const double d = step.inS.value_or(5);
            if (d <= 2 && s >= threshold) {
                planAppend(steps, raiseSure(a.art, a.kandidat, Cue::Quelle::regie, step.grund, now));
                break;
            }
            std::erase_if(scheduled, [&](const Geplanter& g) {
                return g.what.was != Geplant::Was::ausblenden && g.what.kandidat.id == x;
            });
            if (d <= fernerPlan) {
                planAppend(steps, proposeTimed(a.art, a.kandidat, step.grund, std::string("in_s"), d, now));
            } else {
                Geplant g{Geplant::Was::vorahnen, a.art, a.kandidat, step.grund, now + d, 0};
                scheduled.push_back({now + d - vorahnungVorher, std::move(g)});
            }
            if (s >= threshold) {
                Geplant g{Geplant::Was::zeigen, a.art, a.kandidat, step.grund, 0, 0};
                scheduled.push_back({std::max(now, now + d - 1), std::move(g)});
            }
            if (a.art == Cue::Art::vers) armed[x] = Bereit{a.kandidat, now + std::max(d + 15, bereitFuer), step.grund};
            break;
        }
        case RegieSchritt::Wann::warten: break;
        }
    }

    Cues fade;
    if (plan.ausblenden) {
        const RegieAusblenden& advice = *plan.ausblenden;
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < active.size(); ++i) {
            const Cue& c = active[i].cue;
            if (c.stufe != Cue::Stufe::sicher || c.kandidaten.empty()) continue;
            const auto& k = c.kandidaten.front();
            if (k.id == advice.id || k.teil == advice.id) {
                at = i;
                break;
            }
        }
        if (!at) {
            notizen.push_back("Ausblenden " + advice.id + ": ist nicht auf Sendung, ignoriert");
        } else {
            Active& record = active[*at];
            const bool reading = record.lastRead && now - *record.lastRead < 4;
            if (reading && advice.wann == RegieAusblenden::Wann::jetzt)
                notizen.push_back("Ausblenden " + advice.id + " jetzt: er liest noch → erst nach dem Lesen");
            Cue& c = record.cue;
            c.ausblenden = planAusblendenWord(advice.wann);
            switch (advice.wann) {
            case RegieAusblenden::Wann::inS: c.ausblendenIn = advice.inS.value_or(5); break;
            case RegieAusblenden::Wann::jetzt: c.ausblendenIn = 0; break;
            case RegieAusblenden::Wann::nachLesen: c.ausblendenIn.reset(); break;
            }
            c.grund = "Regie: ausblenden – " + advice.grund;
            c.seq = latestSeq;
            c.t = now;
            switch (advice.wann) {
            case RegieAusblenden::Wann::jetzt:
                if (!reading) {
                    fade.push_back(c);
                    fade.push_back(endCue(*at, "Regie: ausblenden", now));
                } else {
                    c.ausblenden = "nach_lesen";
                    c.ausblendenIn.reset();
                    record.ausblendenNachLesen = true;
                    fade.push_back(c);
                }
                break;
            case RegieAusblenden::Wann::inS: {
                fade.push_back(c);
                const std::int64_t id = c.id;
                std::erase_if(scheduled, [&](const Geplanter& g) {
                    return g.what.was == Geplant::Was::ausblenden && g.what.cueID == id;
                });
                Geplant g{Geplant::Was::ausblenden, c.art, {}, advice.grund, 0, id};
                scheduled.push_back({now + advice.inS.value_or(5), std::move(g)});
                break;
            }
            case RegieAusblenden::Wann::nachLesen:
                record.ausblendenNachLesen = true;
                fade.push_back(c);
                break;
            }
        }
    }

    Cues result = std::move(ended);
    planAppend(result, std::move(released));
    planAppend(result, std::move(steps));
    planAppend(result, std::move(fade));
    return result;
}

} // namespace kelvane
