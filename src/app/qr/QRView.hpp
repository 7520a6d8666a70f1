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

#include "app/base/LiveTexts.hpp"
#include "app/qr/QRMode.hpp"
#include "core/records/GuestNetStatus.hpp"
#include "core/records/OnlineStatus.hpp"

namespace kelvane {

struct QRInputs {
    // The account's listener link while the service is sent online.
    std::optional<std::string> accountLink;
    bool useOnline = false;
    bool useIP = false;
    std::string wifiName;
    std::optional<OnlineStatus> online;
    std::optional<GuestNetStatus> guest;
    std::string serverURL;
    std::optional<std::string> localNetworkURL;
    bool kanzelfunk = false;
    bool copied = false;
};

struct QRRow {
    std::string text;
    Tone tone = Tone::secondary;
    bool operator==(const QRRow&) const = default;
};

struct QRView {
    // Without an account link the three segments; with one the line that replaces them.
    bool choiceDa = true;
    QRMode mode = QRMode::name;
    std::string address;
    // An http or https address with a host; otherwise the code area says why not.
    bool addressValid = true;
    bool loopback = false;
    std::optional<QRRow> ipHint;
    bool onlineOff = false;
    std::optional<QRRow> guestRow;
    std::string copyText;
    bool printable = true;
    // Why printing is off, beside the button; empty while it is on or the online access is off.
    std::string printHint;
    // The notice: the Wi-Fi name (none online) and whether it is the online one.
    std::optional<std::string> posterWifi;
    bool posterOnline = false;
    std::string wifiPlaceholder;
    bool operator==(const QRView&) const = default;

    static QRView off(const QRInputs& e);
    // The built-in online address, when the status brings none.
    static std::string standardOnlineAddress();
    static bool isHTTP(const std::string& address);
    static bool isLoopback(const std::string& address);
};

} // namespace kelvane
