#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The short words and texts of the speaker-by-picture detection as the status pages show them.
namespace VideoErkennung {

// Face boxes older than this no longer count.
inline constexpr double gesichtGueltig = 3.0;
// An LLM verdict older than this no longer counts.
inline constexpr double urteilGueltig = 6.0;

// "aus", "wartet", "prueft", "erkannt" or "keine".
std::string zustand(bool enabled, bool bildDa, bool scharf, std::optional<int> gesichter,
                    std::optional<double> gesichterAlter, std::optional<double> urteilAlter,
                    std::optional<std::string_view> urteilBild);

// "Stimme → Anna", or by the gender letter "Stimme → weiblich".
std::string entscheidungText(std::optional<std::string_view> karte, std::string_view geschlecht);

// "vor 12 s", "vor 3 min", "vor 2 h".
std::string vorZeit(double sekunden);

} // namespace VideoErkennung

} // namespace kelvane
