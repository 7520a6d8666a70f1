#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "core/cues/CueDirectorRequest.hpp"

namespace kelvane {

// When a director request may start: one at a time, the regular check every `pacer` seconds
// after enough new words, sentence ends more often, and the events (a reference said, a lower
// third on or off air, a fast guess waiting) soonest, kept waiting while a request runs.
// Owned by the planner; no lock.
struct CueDirectorPacer {
    static constexpr double minGap = 3;
    static constexpr double sentenceGap = 5;
    static constexpr std::int64_t sentenceWords = 6;
    static constexpr std::int64_t pacerWords = 8;
    // A request older than this no longer counts as running.
    static constexpr double inFlightTimeout = 25;

    double pacer = 10;
    double lastCallAt = -std::numeric_limits<double>::infinity();
    std::int64_t lastCallWords = 0;
    std::optional<std::int64_t> inFlight;
    double inFlightSince = 0;
    std::optional<CueDirectorRequest::Trigger> pending;

    explicit CueDirectorPacer(double pacer_ = 10) : pacer(pacer_) {}

    // Whether a request for `trigger` may start now; an event trigger that must wait is kept.
    bool want(CueDirectorRequest::Trigger trigger, double now, std::int64_t words);
    // The waiting trigger once it may start (and no longer waiting), else nothing.
    std::optional<CueDirectorRequest::Trigger> duePending(double now, std::int64_t words);
    void started(std::int64_t id, double now, std::int64_t words);
    // A late answer of an older request changes nothing.
    void finished(std::int64_t id);
    // The start values, keeping `pacer`.
    void reset();

    bool operator==(const CueDirectorPacer&) const = default;
};

} // namespace kelvane
