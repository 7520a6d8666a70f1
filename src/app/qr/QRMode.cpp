/*
 * Derives the mode from two stored flags and writes a chosen mode back into them; the Wi-Fi name
 * has a key of its own.
 */
#include "app/qr/QRMode.hpp"

namespace kelvane {

bool QRModeStore::useOnline(const UserDefaults& defaults) { return defaults.boolValue(onlineKey).value_or(false); }

bool QRModeStore::useIP(const UserDefaults& defaults) { return defaults.boolValue(ipKey).value_or(false); }

QRMode QRModeStore::read(const UserDefaults& defaults)
{
    if (useOnline(defaults)) return QRMode::online;
    return useIP(defaults) ? QRMode::ip : QRMode::name;
}

void QRModeStore::write(UserDefaults& defaults, QRMode mode)
{
    defaults.set(onlineKey, mode == QRMode::online);
    // The IP flag keeps its earlier value: ip followed by online leaves both true, and read()
    // tests online first.
    if (mode == QRMode::online) return;
    defaults.set(ipKey, mode == QRMode::ip);
}

std::string QRModeStore::wifiName(const UserDefaults& defaults) { return defaults.text(wifiKey).value_or(""); }

void QRModeStore::setWifiName(UserDefaults& defaults, const std::string& name) { defaults.set(wifiKey, name); }

} // namespace kelvane
