#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The short words and texts of the speaker-by-picture detection as the status pages show them.
namespace VideoDetection {

// Face boxes older than this no longer count.
inline constexpr double faceValid = 3.0;
// An LLM verdict older than this no longer counts.
inline constexpr double verdictValid = 6.0;

// "aus", "wartet", "prueft", "erkannt" or "keine".
std::string state(bool enabled, bool pictureDa, bool sharp, std::optional<int> faces, std::optional<double> facesAlter,
                  std::optional<double> verdictAlter, std::optional<std::string_view> verdictPicture);

// "Stimme → Anna", or by the gender letter "Stimme → weiblich".
std::string decisionText(std::optional<std::string_view> card, std::string_view gender);

// "vor 12 s", "vor 3 min", "vor 2 h".
std::string beforeTime(double seconds);

} // namespace VideoDetection

} // namespace kelvane
