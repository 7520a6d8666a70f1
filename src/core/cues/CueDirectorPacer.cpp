/*
 * Gates requests by elapsed time and new words, with one slot for the running request and one for
 * a waiting event. want() answers or parks the event, and duePending() hands it back later.
 * Neither records a start, so started() must follow a yes, or the gaps keep counting from the
 * previous call.
 */
#include "core/cues/CueDirectorPacer.hpp"

namespace kelvane {

namespace {

bool cueDirectorIsEvent(CueDirectorRequest::Trigger trigger)
{
    using T = CueDirectorRequest::Trigger;
    return trigger == T::passage || trigger == T::overlay || trigger == T::hunch;
}

} // namespace

bool CueDirectorPacer::want(CueDirectorRequest::Trigger trigger, double now, std::int64_t words)
{
    if (inFlight) {
        if (now - inFlightSince > inFlightTimeout) {
            inFlight.reset();
        } else {
            if (cueDirectorIsEvent(trigger)) pending = trigger;
            return false;
        }
    }
    // Before the first call this is infinite, so only the word minimum can hold back a sentence
    // end or regular check.
    const double d = now - lastCallAt;
    const std::int64_t w = words - lastCallWords;
    switch (trigger) {
    case CueDirectorRequest::Trigger::sentenceEnd: return d >= sentenceGap && w >= sentenceWords;
    case CueDirectorRequest::Trigger::pacer: return d >= pacer && w >= pacerWords;
    case CueDirectorRequest::Trigger::passage:
    case CueDirectorRequest::Trigger::overlay:
    case CueDirectorRequest::Trigger::hunch: break;
    }
    if (d >= minGap) return true;
    // Only events get here; the slot holds one, so a newer event replaces the older.
    pending = trigger;
    return false;
}

std::optional<CueDirectorRequest::Trigger> CueDirectorPacer::duePending(double now, std::int64_t)
{
    if (!pending) return std::nullopt;
    if (inFlight && now - inFlightSince <= inFlightTimeout) return std::nullopt;
    inFlight.reset();
    if (now - lastCallAt < minGap) return std::nullopt;
    auto due = pending;
    pending.reset();
    return due;
}

void CueDirectorPacer::started(std::int64_t id, double now, std::int64_t words)
{
    inFlight = id;
    inFlightSince = now;
    lastCallAt = now;
    lastCallWords = words;
    pending.reset();
}

void CueDirectorPacer::finished(std::int64_t id)
{
    // After a timeout another id may hold the slot, so only a matching one frees it.
    if (inFlight == id) inFlight.reset();
}

void CueDirectorPacer::reset() { *this = CueDirectorPacer(pacer); }

} // namespace kelvane
