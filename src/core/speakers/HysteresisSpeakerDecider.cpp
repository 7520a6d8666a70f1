/*
 * Turns each set of scores into one vote and gathers votes against the current speaker into a run
 * for a single rival. Evidence is counted in votes, while times serve only to relate the run's
 * start to the last pause. A finished run changes or clears the current speaker and is then
 * dropped.
 */
#include "core/speakers/HysteresisSpeakerDecider.hpp"

#include <utility>

namespace kelvane {

namespace {

// The best two (card, score) pairs; among equal scores either may come first.
struct BestTwo {
    const std::pair<const std::string, float>* best = nullptr;
    const std::pair<const std::string, float>* second = nullptr;
};

BestTwo hysteresisBestTwo(const HysteresisSpeakerDecider::Scores& scores)
{
    BestTwo out;
    for (const auto& entry : scores) {
        if (!out.best || entry.second > out.best->second) {
            // The displaced leader becomes the runner-up; otherwise the margin would be measured
            // against a weaker card.
            out.second = out.best;
            out.best = &entry;
        } else if (!out.second || entry.second > out.second->second) {
            out.second = &entry;
        }
    }
    return out;
}

} // namespace

HysteresisSpeakerDecider::Vote HysteresisSpeakerDecider::vote(const Scores& scores) const
{
    const auto top = hysteresisBestTwo(scores);
    if (!top.best || top.best->second < rule.threshold) return {Vote::Kind::unknown, {}};
    // A lone card has no competitor, so the threshold alone decides.
    if (!top.second) return {Vote::Kind::card, top.best->first};
    if (top.best->second - top.second->second < rule.margin) return {Vote::Kind::unclear, {}};
    return {Vote::Kind::card, top.best->first};
}

bool HysteresisSpeakerDecider::feed(const Scores& scores, double time, std::optional<double> lastPause)
{
    const Vote v = vote(scores);
    // An unclear vote leaves the run as it is, neither extending nor weakening it.
    if (v.kind == Vote::Kind::unclear) return false;
    if (v.kind == Vote::Kind::card && current_ != v.card) {
        const auto score = scores.find(v.card);
        // Becoming current takes `switchScore` on top of the vote; a weaker card is ignored
        // without touching the run.
        const bool weak = score == scores.end() ? rule.switchScore > 0 : score->second < rule.switchScore;
        if (weak) return false;
    }
    // An unknown vote agrees when nobody is current.
    const bool agrees = v.kind == Vote::Kind::card ? current_ == v.card : !current_;
    if (agrees) {
        if (evidence_ == 0) return false;
        if (++contrary_ > rule.tolerance) dropRun();
        return false;
    }
    contrary_ = 0;
    const Rival candidate =
        v.kind == Vote::Kind::card ? Rival{Rival::Kind::card, v.card} : Rival{Rival::Kind::unknown, {}};
    double reference = time;
    // A different rival starts over with this vote as its first evidence; votes for two rivals do
    // not add up.
    if (rival_ == candidate && evidence_ > 0) {
        ++evidence_;
        reference = runStart_.value_or(time);
    } else {
        rival_ = candidate;
        evidence_ = 1;
        runStart_ = time;
    }
    const bool pauseCounts = !rule.requirePause || (lastPause && *lastPause >= reference - rule.pauseLookback);
    // Without a counting pause, a card needs `forceEvidence` votes, and falling back to nobody
    // needs twice `unknownEvidence`.
    const int needed = candidate.kind == Rival::Kind::card
                           ? (pauseCounts ? rule.minEvidence : rule.forceEvidence)
                           : (pauseCounts ? rule.unknownEvidence : 2 * rule.unknownEvidence);
    if (evidence_ < needed) return false;
    if (candidate.kind == Rival::Kind::card)
        current_ = candidate.card;
    else
        current_.reset();
    dropRun();
    return true;
}

void HysteresisSpeakerDecider::dropRun()
{
    rival_ = {};
    evidence_ = 0;
    runStart_.reset();
    contrary_ = 0;
}

void HysteresisSpeakerDecider::reset()
{
    current_.reset();
    dropRun();
}

void HysteresisSpeakerDecider::forget(const std::string& card)
{
    if (current_ == card) reset();
    // The card may be the rival while another one is current, so the run is checked separately.
    if (rival_.kind == Rival::Kind::card && rival_.card == card) dropRun();
}

} // namespace kelvane
