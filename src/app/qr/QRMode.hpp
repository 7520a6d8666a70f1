#pragma once

// Which address the QR page puts into its code. The mode is not stored as such: two flags of
// the page ("qr.online", "qr.ip") carry it across launches, and these functions turn the flags
// into a mode and a chosen mode back into flags. Choosing "online" leaves the IP flag as it
// was, so both may be set; they then read as online.

#include <string>

#include "app/UserDefaults.hpp"

namespace kelvane {

// In the order of the page's segments.
enum class QRMode { name, ip, online };

struct QRModeStore {
    static constexpr const char* onlineKey = "qr.online";
    static constexpr const char* ipKey = "qr.ip";
    static constexpr const char* wifiKey = "qr.wifiName";

    // Nothing stored reads as false; a value of another type too.
    static bool useOnline(const UserDefaults& defaults);
    static bool useIP(const UserDefaults& defaults);
    static QRMode read(const UserDefaults& defaults);
    // Writes without comparing, each flag at once.
    static void write(UserDefaults& defaults, QRMode mode);
    static std::string wifiName(const UserDefaults& defaults);
    static void setWifiName(UserDefaults& defaults, const std::string& name);
};

} // namespace kelvane
