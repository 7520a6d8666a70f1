#pragma once

// What the online-sending card shows of the online-sending model: a copy taken on the model's
// strand, with the model's clock at that moment so that a view can tell how long a lost link
// has been away without a clock of its own.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform_client/PlattformNachricht.hpp"
#include "core/platform_client/PlattformSprecher.hpp"
#include "core/platform_client/PlattformStatus.hpp"
#include "core/platform_client/TempoRegler.hpp"
#include "core/platform_client/TorModus.hpp"
#include "core/platform_client/ZeitplanTermin.hpp"

namespace kelvane {

enum class PlattformWeg { lokal, online };

struct PlattformZustand {
    enum class Art { getrennt, fehler, aus, verbindet, laeuft };
    Art art = Art::aus;
    // getrennt: the first moment of this loss.
    double seit = 0;
    // fehler: the text for the operator.
    std::string text;

    static PlattformZustand aus() { return {}; }
    static PlattformZustand verbindet() { return {Art::verbindet, 0, {}}; }
    static PlattformZustand laeuft() { return {Art::laeuft, 0, {}}; }
    static PlattformZustand getrennt(double seit) { return {Art::getrennt, seit, {}}; }
    static PlattformZustand fehler(std::string text) { return {Art::fehler, 0, std::move(text)}; }
    bool operator==(const PlattformZustand&) const = default;
};

struct PlattformSatz {
    std::string sprache;
    std::string text;
    bool operator==(const PlattformSatz&) const = default;
};

struct PlattformAnsicht {
    PlattformWeg weg = PlattformWeg::lokal;
    PlattformZustand zustand;
    bool aktiv = false;
    std::optional<PlattformStatus> status;
    // The platform's watchdog warning: its kind and text.
    std::optional<std::pair<std::string, std::string>> waechter;
    std::optional<ZeitplanMeldung> endeBald;
    // Seconds since 1970.
    std::optional<double> verlaengertBis;
    std::optional<ZeitplanTermin> termin;
    bool zeitplanAutostart = true;
    TorModus torModus = TorModus::auto_;
    TempoRegler tempo;
    std::vector<PlattformSatz> letzteSaetze;
    std::optional<std::string> zuhoererURL;
    std::optional<std::string> zuhoererAnzeige;
    std::optional<std::string> meldung;
    bool dolmetscher = false;
    std::vector<PlattformSprecher> sprecher;
    std::string aktiverSprecher{PlattformSprecher::automatisch};
    // The model's clock when the copy was taken, seconds since 1970.
    double jetzt = 0;
    bool operator==(const PlattformAnsicht&) const = default;
};

} // namespace kelvane
