/*
 * Paces the director's requests so that one runs at a time and calls keep their distance. A caller
 * asks want() or duePending(), and after a yes must call started(), which sets the time and word
 * marks for the next decision, then finished() with the same id.
 */
#include "core/cues/RegieTakt.hpp"

namespace kelvane {

namespace {

bool regieIsEvent(RegieRequest::Trigger trigger)
{
    using T = RegieRequest::Trigger;
    return trigger == T::stelle || trigger == T::einblendung || trigger == T::vorahnung;
}

} // namespace

bool RegieTakt::want(RegieRequest::Trigger trigger, double now, std::int64_t words)
{
    if (inFlight) {
        if (now - inFlightSince > inFlightTimeout) {
            inFlight.reset();
        } else {
            // Only events are remembered, and a newer one replaces the older; a refused satz or
            // takt is simply lost.
            if (regieIsEvent(trigger)) pending = trigger;
            return false;
        }
    }
    const double d = now - lastCallAt;
    const std::int64_t w = words - lastCallWords;
    switch (trigger) {
    case RegieRequest::Trigger::satz: return d >= satzAbstand && w >= satzWoerter;
    case RegieRequest::Trigger::takt: return d >= takt && w >= taktWoerter;
    case RegieRequest::Trigger::stelle:
    case RegieRequest::Trigger::einblendung:
    case RegieRequest::Trigger::vorahnung: break;
    }
    if (d >= minAbstand) return true;
    pending = trigger;
    return false;
}

std::optional<RegieRequest::Trigger> RegieTakt::duePending(double now, std::int64_t)
{
    if (!pending) return std::nullopt;
    // The exact counterpart of the timeout test in want(): a request past its timeout no longer
    // blocks.
    if (inFlight && now - inFlightSince <= inFlightTimeout) return std::nullopt;
    inFlight.reset();
    if (now - lastCallAt < minAbstand) return std::nullopt;
    auto due = pending;
    pending.reset();
    return due;
}

void RegieTakt::started(std::int64_t id, double now, std::int64_t words)
{
    inFlight = id;
    inFlightSince = now;
    lastCallAt = now;
    lastCallWords = words;
    pending.reset();
}

void RegieTakt::finished(std::int64_t id)
{
    // A late end of a timed-out request has an old id and must not release the newer one.
    if (inFlight == id) inFlight.reset();
}

void RegieTakt::reset() { *this = RegieTakt(takt); }

} // namespace kelvane
