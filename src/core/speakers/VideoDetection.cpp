#include "core/speakers/VideoDetection.hpp"

#include <cmath>

namespace kelvane {

std::string VideoDetection::zustand(bool enabled, bool pictureDa, bool sharp, std::optional<int> gesichter,
                                    std::optional<double> facesAlter, std::optional<double> verdictAlter,
                                    std::optional<std::string_view> verdictPicture)
{
    const bool facesFresh = facesAlter && *facesAlter <= faceValid;
    const bool verdictFresh = verdictAlter && *verdictAlter <= verdictValid;
    if (!enabled) return "aus";
    if (!pictureDa) return "wartet";
    if (facesFresh && gesichter.value_or(0) > 0) return "erkannt";
    if (verdictFresh && verdictPicture && (*verdictPicture == "nah" || *verdictPicture == "halbnah")) return "erkannt";
    if (sharp) return "prueft";
    if (facesFresh && gesichter && *gesichter == 0) return "keine";
    return "wartet";
}

std::string VideoDetection::decisionText(std::optional<std::string_view> karte, std::string_view geschlecht)
{
    if (karte && !karte->empty()) return "Stimme → " + std::string(*karte);
    if (geschlecht == "w") return "Stimme → weiblich";
    if (geschlecht == "m") return "Stimme → männlich";
    return "Stimme → unklar";
}

std::string VideoDetection::beforeTime(double sekunden)
{
    const double s = std::isnan(sekunden) || sekunden < 0 ? 0 : sekunden;
    if (s < 60) return "vor " + std::to_string(static_cast<long long>(s)) + " s";
    if (s < 3600) return "vor " + std::to_string(static_cast<long long>(s / 60)) + " min";
    return "vor " + std::to_string(static_cast<long long>(s / 3600)) + " h";
}

} // namespace kelvane
