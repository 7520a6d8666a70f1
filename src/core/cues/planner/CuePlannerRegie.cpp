/*
 * Decides when the director is asked and writes the situation report it gets. regieRequest picks
 * at most one trigger, lets regieTakt say whether it may go out, and fills the request with the
 * text that zustand gathers from the history, the active and held cues, the last plan and the
 * slide. The report is a snapshot: ages are given in seconds before now, and building it changes
 * nothing. A request that was started is closed again through regieFailed if no answer comes.
 */
#include <algorithm>
#include <cstdio>

#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

namespace {

// Arguments go straight to snprintf, so they must match the format and a std::string has to be
// passed as c_str(). A failed call gives an empty text.
template <class... Args> std::string regieFormat(const char* format, Args... args)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    // n does not count the closing zero: 63 characters fit the buffer, while 64 need the second
    // pass into a string with one spare byte, which resize then cuts off.
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

const char* regieAnlass(RegieRequest::Trigger trigger)
{
    switch (trigger) {
    case RegieRequest::Trigger::satz: return "a sentence ended";
    case RegieRequest::Trigger::stelle: return "a reference, verse number or name was just said";
    case RegieRequest::Trigger::takt: return "regular check while he speaks";
    case RegieRequest::Trigger::einblendung: return "a lower third just went on or off air";
    case RegieRequest::Trigger::vorahnung: return "the fast guess above needs your check before it is shown";
    }
    return "";
}

// The same words that cueDirector passes on as the timing of a cue.
const char* regieWannWord(RegieSchritt::Wann wann)
{
    switch (wann) {
    case RegieSchritt::Wann::jetzt: return "jetzt";
    case RegieSchritt::Wann::beiBeginnLesen: return "bei_beginn_lesen";
    case RegieSchritt::Wann::inS: return "in_s";
    case RegieSchritt::Wann::warten: return "warten";
    }
    return "";
}

} // namespace

std::optional<RegieRequest> CuePlanner::regieRequest(double now)
{
    // The wanted trigger is dropped as well, so that an old event does not fire when requests
    // become possible again.
    if (!settings.regieDenker || !regieAvailable || !allowed || pausiert || ablauf.isEmpty()) {
        regieWanted.reset();
        return std::nullopt;
    }
    // The unfinished sentence counts too, so the pacing sees progress before the sentence ends.
    const std::int64_t words = finalWords + partialWords;
    std::optional<RegieRequest::Trigger> trigger;
    // Order of preference: the event just noted, then one that regieTakt still has waiting, and
    // the regular check last.
    if (regieWanted && regieTakt.want(*regieWanted, now, words))
        trigger = regieWanted;
    else if (const auto waiting = regieTakt.duePending(now, words))
        trigger = waiting;
    else if (regieTakt.want(RegieRequest::Trigger::takt, now, words))
        trigger = RegieRequest::Trigger::takt;
    // Cleared whether or not it was accepted, so each wanted trigger is offered to regieTakt once.
    regieWanted.reset();
    if (!trigger) return std::nullopt;
    const std::int64_t id = nextRegieID++;
    regieTakt.started(id, now, words);
    RegieRequest request;
    request.id = id;
    request.at = now;
    request.trigger = *trigger;
    request.stable = regieStable;
    request.volatileText = regieZustand(now, *trigger);
    // The size is tested first because the subtraction is unsigned and would wrap with fewer than
    // two sentences. With five, the loop takes the ones at index 3 and 4.
    for (std::size_t i = history.size() > 2 ? history.size() - 2 : 0; i < history.size(); ++i)
        request.kontext.push_back(history[i].text);
    if (!partialText.empty()) request.kontext.push_back(partialText);
    return request;
}

void CuePlanner::regieFailed(std::int64_t request) { regieTakt.finished(request); }

// Gives for example "v3/b (John 3:16)". An id that is not in the running order comes back bare.
std::string CuePlanner::regieLabel(const std::optional<std::string>& id, const std::optional<std::string>& teil) const
{
    if (!id) return "?";
    const Ablauf::Eintrag* e = ablauf.eintrag(*id);
    if (!e) return *id;
    std::string out = e->id;
    if (teil) out += "/" + *teil;
    std::string detail;
    if (auto s = ablauf.stelle(*id, teil))
        detail = *s;
    else if (e->name)
        detail = *e->name;
    else if (e->titel)
        detail = *e->titel;
    return out + " (" + detail + ")";
}

std::string CuePlanner::vorahnungLine(const Active& record) const
{
    const auto& c = record.cue;
    if (c.kandidaten.empty()) return "?";
    const auto& k = c.kandidaten.front();
    return regieLabel(k.id, k.teil) +
           regieFormat(" %.1f (%s)", k.sicherheit, c.quelle == Cue::Quelle::regie ? "your plan" : "fast guess");
}

// A part replaces the id here instead of being appended, as in "v3b in_s 5 s 0.80".
std::string CuePlanner::stepLine(const RegieSchritt& step)
{
    std::string out = step.teil ? *step.teil : step.id;
    out += " ";
    out += regieWannWord(step.wann);
    if (step.inS) out += regieFormat(" %.0f s", *step.inS);
    out += " " + regieFormat("%.2f", step.sicherheit);
    return out;
}

RegiePrompt::Zustand CuePlanner::zustand(double now, RegieRequest::Trigger trigger) const
{
    RegiePrompt::Zustand z;
    // Sentences older than historySeconds are left out, and the rest carry their age instead of a
    // clock time.
    for (const auto& s : history)
        if (now - s.t <= historySeconds) z.verlauf.push_back({now - s.t, s.text});
    z.partial = partialText;
    for (const auto& a : active) {
        const auto& c = a.cue;
        if (c.stufe == Cue::Stufe::sicher) {
            std::string line = "?";
            if (!c.kandidaten.empty() && c.kandidaten.front().id) {
                const auto& k = c.kandidaten.front();
                line = ablauf.eintrag(*k.id) ? regieLabel(k.id, k.teil) : *k.id;
            }
            line += regieFormat(" since %.0f s", now - a.created);
            // gelesen is a share from 0 to 1, so 0.5 is written as "read 50 %".
            if (c.gelesen) line += regieFormat(", read %.0f %%", *c.gelesen * 100);
            if (a.lastRead && now - *a.lastRead < 4) line += ", he is reading it now";
            z.aufSendung.push_back(std::move(line));
        } else if (c.stufe == Cue::Stufe::vorahnung) {
            z.vorahnungen.push_back(vorahnungLine(a));
        }
    }
    for (const auto& h : held) {
        if (h.list.empty()) continue;
        const auto& k = h.list.front();
        z.ungeprueft.push_back(regieLabel(k.id, k.teil) +
                               regieFormat(" %.1f \xE2\x80\x9E%s\xE2\x80\x9C", k.sicherheit, h.grund.c_str()));
    }
    // What was really shown is preferred. The times at which cues became sure stand in as long as
    // nothing is recorded as shown.
    const auto& times = shownAt.empty() ? sicherAt : shownAt;
    std::vector<std::pair<std::string, double>> recent(times.begin(), times.end());
    // The newest come first, so that the cut to eight drops the oldest.
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (recent.size() > 8) recent.resize(8);
    for (const auto& [id, at] : recent) {
        std::string line = id;
        if (const Ablauf::Eintrag* e = ablauf.eintrag(id)) {
            std::string detail;
            if (auto s = ablauf.stelle(id, std::nullopt))
                detail = *s;
            else if (e->name)
                detail = *e->name;
            else if (e->titel)
                detail = *e->titel;
            line = e->id + " (" + detail + ")";
        }
        z.gezeigt.push_back(line + regieFormat(" %.0f s ago", now - at));
    }
    if (lastPlan) {
        std::string line = regieFormat("%.0f s ago: ", now - lastPlan->at);
        // An empty plan is spelled out, so that it differs from having no last plan at all.
        if (lastPlan->plan.naechste.empty()) {
            line += "nothing coming";
        } else {
            for (std::size_t i = 0; i < lastPlan->plan.naechste.size(); ++i) {
                if (i > 0) line += "; ";
                line += stepLine(lastPlan->plan.naechste[i]);
            }
        }
        z.letzterPlan = std::move(line);
    }
    z.anlass = regieAnlass(trigger);
    // A slide that has been up for ten minutes or longer is no longer mentioned.
    if (leinwandStand && now - leinwandStand->at < 600) {
        const auto& f = leinwandStand->folie;
        // index counts from 0, so the first slide is written as "slide 1". The presentation name
        // is joined as a string and not used as a format, so a percent sign in it does no harm.
        std::string line = regieFormat("slide %d of \xE2\x80\x9E", static_cast<int>(f.index + 1)) + f.presentation +
                           regieFormat("\xE2\x80\x9C (since %.0f s): ", now - leinwandStand->at) + "\"" +
                           f.kurztext(160) + "\"";
        if (f.lied) line += " – song lyrics";
        if (const auto match = bestMatch(leinwandStand->kandidaten))
            line += " – matches " + regieLabel(match->id, std::nullopt) + regieFormat(" %.2f", match->sicherheit);
        z.leinwand = std::move(line);
    }
    return z;
}

std::string CuePlanner::regieZustand(double now, RegieRequest::Trigger trigger) const
{
    return RegiePrompt::volatileText(zustand(now, trigger));
}

} // namespace kelvane
