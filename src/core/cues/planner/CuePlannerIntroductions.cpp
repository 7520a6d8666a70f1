/*
 * Searches spoken text for a self-introduction and matches the words after it against the names in
 * the running order. A match becomes a sure speaker cue if worship is over and the person has not
 * been shown yet, and otherwise a hunch at 0.85.
 */
#include "core/cues/planner/CuePlanner.hpp"
#include "core/text/Regex.hpp"

namespace kelvane {

namespace {

// Applied to the folded, lower-cased text, where "ß" has become "ss".
const text::Regex& introductionPattern()
{
    // "ich bin der pastor anna berg" yields "anna" and "berg". Phrases such as "ich bin heute
    // hier" match too and are weeded out by nameEntry().
    static const text::Regex pattern(
        "(?:mein name ist|ich heisse|ich bin(?: der| die)?(?: pastor(?:in)?)?) (\\p{L}+)(?: (\\p{L}+))?");
    return pattern;
}

} // namespace

CuePlanner::Cues CuePlanner::introduction(std::string_view text, bool partial, double now)
{
    bool anyName = false;
    for (const auto& e : runningOrder.entries)
        if (e.art == RunningOrderKind::name) anyName = true;
    if (!anyName) return {};
    const std::string f = foldedLower(text);
    for (const auto& m : introductionPattern().findAll(f)) {
        std::vector<std::string> words{std::string(*m.group(f, 1))};
        // In partial text a first word that touches the end may still be growing, as in "ich bin
        // ann", so it waits for more text.
        if (partial && m.groups[1]->end >= f.size()) continue;
        if (m.groups.size() > 2 && m.groups[2]) words.emplace_back(*m.group(f, 2));
        const RunningOrder::Entry* e = runningOrder.nameEntry(words);
        if (!e) continue;
        if (sureWithID(Cue::Kind::speaker, e->id)) return {};
        if (afterLobpreis && !isShown(e->id, std::nullopt))
            return raiseSure(Cue::Kind::speaker, Cue::Candidate(e->id, std::nullopt, std::nullopt, e->name, 1.0),
                             Cue::Source::introduction, "stellt sich vor", now);
        const std::string reason =
            afterLobpreis ? "stellt sich vor (schon gezeigt)" : "stellt sich vor (vor dem Lobpreis)";
        return propose(Cue::Kind::speaker, {Cue::Candidate(e->id, std::nullopt, std::nullopt, e->name, 0.85)}, reason,
                       Cue::Source::introduction, now);
    }
    return {};
}

} // namespace kelvane
