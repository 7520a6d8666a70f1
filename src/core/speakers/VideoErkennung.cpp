/*
 * Forms status words, decision texts and relative times from plain values, without state of its
 * own. The rules and results are the same as in VideoDetection, but the code is separate, so a
 * change here does not reach the other.
 */
#include "core/speakers/VideoErkennung.hpp"

#include <cmath>

namespace kelvane {

std::string VideoErkennung::zustand(bool enabled, bool bildDa, bool scharf, std::optional<int> gesichter,
                                    std::optional<double> gesichterAlter, std::optional<double> urteilAlter,
                                    std::optional<std::string_view> urteilBild)
{
    // Without an age the count is ignored, however many faces it gives.
    const bool gesichterFrisch = gesichterAlter && *gesichterAlter <= gesichtGueltig;
    const bool urteilFrisch = urteilAlter && *urteilAlter <= urteilGueltig;
    if (!enabled) return "aus";
    if (!bildDa) return "wartet";
    // From here on recognition comes first, then a running check, then the empty picture. Stale
    // faces with no usable verdict end in "prueft" if scharf, else in "wartet".
    if (gesichterFrisch && gesichter.value_or(0) > 0) return "erkannt";
    if (urteilFrisch && urteilBild && (*urteilBild == "nah" || *urteilBild == "halbnah")) return "erkannt";
    if (scharf) return "prueft";
    if (gesichterFrisch && gesichter && *gesichter == 0) return "keine";
    return "wartet";
}

std::string VideoErkennung::entscheidungText(std::optional<std::string_view> karte, std::string_view geschlecht)
{
    // An empty card name is treated like a missing one, and the gender letter decides.
    if (karte && !karte->empty()) return "Stimme → " + std::string(*karte);
    if (geschlecht == "w") return "Stimme → weiblich";
    if (geschlecht == "m") return "Stimme → männlich";
    return "Stimme → unklar";
}

std::string VideoErkennung::vorZeit(double sekunden)
{
    // Negative and NaN times read "vor 0 s".
    const double s = std::isnan(sekunden) || sekunden < 0 ? 0 : sekunden;
    if (s < 60) return "vor " + std::to_string(static_cast<long long>(s)) + " s";
    if (s < 3600) return "vor " + std::to_string(static_cast<long long>(s / 60)) + " min";
    // Hours are the largest unit and are rounded down: 7199 s gives "vor 1 h", 90000 s "vor 25 h".
    return "vor " + std::to_string(static_cast<long long>(s / 3600)) + " h";
}

} // namespace kelvane
