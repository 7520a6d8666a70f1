/*
 * Turns detection values into the short German words and texts for display. The functions keep no
 * state; ages and durations are in seconds, and the caller works them out.
 */
#include "core/speakers/VideoDetection.hpp"

#include <cmath>

namespace kelvane {

// The first matching rule wins, so the order of the tests is the priority.
std::string VideoDetection::state(bool enabled, bool pictureDa, bool sharp, std::optional<int> faces,
                                  std::optional<double> facesAlter, std::optional<double> verdictAlter,
                                  std::optional<std::string_view> verdictPicture)
{
    // A missing age counts as stale, and an age of exactly 3.0 is still fresh.
    const bool facesFresh = facesAlter && *facesAlter <= faceValid;
    const bool verdictFresh = verdictAlter && *verdictAlter <= verdictValid;
    if (!enabled) return "aus";
    if (!pictureDa) return "wartet";
    if (facesFresh && faces.value_or(0) > 0) return "erkannt";
    // A close picture in a fresh verdict is enough, even if the fresh face count is 0.
    if (verdictFresh && verdictPicture && (*verdictPicture == "nah" || *verdictPicture == "halbnah")) return "erkannt";
    // Comes before "keine", so an empty picture reads as "prueft" while judging is armed.
    if (sharp) return "prueft";
    if (facesFresh && faces && *faces == 0) return "keine";
    return "wartet";
}

std::string VideoDetection::decisionText(std::optional<std::string_view> card, std::string_view gender)
{
    if (card && !card->empty()) return "Stimme → " + std::string(*card);
    if (gender == "w") return "Stimme → weiblich";
    if (gender == "m") return "Stimme → männlich";
    return "Stimme → unklar";
}

std::string VideoDetection::beforeTime(double seconds)
{
    // NaN fails every comparison and would otherwise reach the integer cast below.
    const double s = std::isnan(seconds) || seconds < 0 ? 0 : seconds;
    if (s < 60) return "vor " + std::to_string(static_cast<long long>(s)) + " s";
    // The cast cuts off the fraction: 119 s reads "vor 1 min".
    if (s < 3600) return "vor " + std::to_string(static_cast<long long>(s / 60)) + " min";
    return "vor " + std::to_string(static_cast<long long>(s / 3600)) + " h";
}

} // namespace kelvane
