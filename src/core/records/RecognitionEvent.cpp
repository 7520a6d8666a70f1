/*
 * Moves a recognition event along the time axis by returning an adjusted copy.
 */
#include "core/records/RecognitionEvent.hpp"

namespace kelvane {

RecognitionEvent RecognitionEvent::shifted(double offset) const
{
    if (offset == 0) return *this;
    RecognitionEvent out = *this;
    if (auto* p = std::get_if<Partial>(&out.value)) {
        p->at += offset;
    } else if (auto* f = std::get_if<Final>(&out.value)) {
        // Both ends move together, so the length stays: 2.0 to 3.5 shifted by 10 becomes 12.0 to
        // 13.5.
        f->start += offset;
        f->end += offset;
    } else if (auto* g = std::get_if<Progress>(&out.value)) {
        g->at += offset;
    }
    // Ended carries no time and comes back unchanged.
    return out;
}

} // namespace kelvane
