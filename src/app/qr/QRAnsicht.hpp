#pragma once

// What the QR page shows, decided from the app model's status and addresses, the account's
// listener link and the page's stored choice: the address in the code, the hints around it and
// whether the poster may be printed. Pure, so the tests read it as tables.
//
// Two rules of our own guard the poster: an address that is no http or https address is refused
// (a peer's link could carry anything), and a loopback address (localhost, 127.x, ::1) is shown
// but not printed, since it would lead every phone to itself.

#include <optional>
#include <string>

#include "app/qr/QRModus.hpp"
#include "app/status/LiveTexte.hpp"
#include "core/records/GuestNetStatus.hpp"
#include "core/records/OnlineStatus.hpp"

namespace kelvane {

struct QREingaben {
    // The account's listener link while the service is sent online.
    std::optional<std::string> kontoLink;
    bool useOnline = false;
    bool useIP = false;
    std::string wlanName;
    std::optional<OnlineStatus> online;
    std::optional<GuestNetStatus> gast;
    std::string serverURL;
    std::optional<std::string> localNetworkURL;
    bool kanzelfunk = false;
    bool kopiert = false;
};

struct QRZeile {
    std::string text;
    Farbton farbton = Farbton::secondary;
    bool operator==(const QRZeile&) const = default;
};

struct QRAnsicht {
    // Without an account link the three segments; with one the line that replaces them.
    bool auswahlDa = true;
    QRModus modus = QRModus::name;
    std::string adresse;
    // An http or https address with a host; otherwise the code area says why not.
    bool adresseGueltig = true;
    bool loopback = false;
    std::optional<QRZeile> ipHinweis;
    bool onlineAus = false;
    std::optional<QRZeile> gastZeile;
    std::string kopierenText;
    bool druckbar = true;
    // Why printing is off, beside the button; empty while it is on or the online access is off.
    std::string druckHinweis;
    // The notice: the Wi-Fi name (none online) and whether it is the online one.
    std::optional<std::string> aushangWifi;
    bool aushangOnline = false;
    std::string wlanPlatzhalter;
    bool operator==(const QRAnsicht&) const = default;

    static QRAnsicht aus(const QREingaben& e);
    // The built-in online address, when the status brings none.
    static std::string standardOnlineAdresse();
    static bool istHTTP(const std::string& adresse);
    static bool istLoopback(const std::string& adresse);
};

} // namespace kelvane
