#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoGesichtRahmen.hpp"
#include "core/speakers/VideoSprecherWechselInfo.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of speaker recognition from the stage picture as the pages, the API and the
// window show it; one snapshot per request.
struct VideoSprecherStatus {
    bool enabled = false;
    std::string modus = "auto";
    // The video source of the settings.
    std::string quelle;
    // "aus", "fehlt" (switched on, no NDI runtime) or the input's state word.
    std::string bild = "aus";
    std::int64_t bildBreite = 0;
    std::int64_t bildHoehe = 0;
    double bildFps = 0;
    bool scharf = false;
    std::vector<std::string> gruende;
    std::optional<std::string> sprecher;
    std::optional<std::string> geschlecht;
    std::optional<std::string> karte;
    std::int64_t anfragen = 0;
    std::int64_t fehler = 0;
    std::int64_t laufend = 0;
    std::optional<std::int64_t> latenzMedianMs;
    std::optional<std::int64_t> latenzP90Ms;
    std::int64_t textAnfragen = 0;
    double usd = 0;
    bool kostenGrenzeErreicht = false;
    std::int64_t gesichtAusloeser = 0;
    std::optional<std::int64_t> gesichtMs;
    std::vector<VideoSprecherWechselInfo> wechsel;
    // The LLM judge can be asked (its key is present).
    bool verfuegbar = false;
    bool tonStimmwahl = false;
    std::optional<std::int64_t> ausschnittBreitePx;
    bool ausschnittZuKlein = false;
    std::string erkennung = "aus";
    double jetzt = 0;
    std::vector<VideoGesichtRahmen> gesichter;
    std::optional<std::int64_t> sprecherKachel;
    std::optional<std::string> urteilGeschlecht;
    std::optional<double> urteilSicherheit;
    std::optional<double> urteilT;
    std::optional<std::string> entscheidungText;
    std::optional<double> entscheidungT;

    bool operator==(const VideoSprecherStatus&) const = default;
};

void to_json(JSON& j, const VideoSprecherStatus& s);
void from_json(const JSON& j, VideoSprecherStatus& s);

} // namespace kelvane
