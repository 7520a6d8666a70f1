/*
 * Maps two stored flags to a mode and back, and keeps the Wi-Fi name as text; an absent name reads
 * as an empty string.
 */
#include "app/qr/QRModus.hpp"

namespace kelvane {

bool QRModusSpeicher::useOnline(const UserDefaults& defaults) { return defaults.boolValue(onlineKey).value_or(false); }

bool QRModusSpeicher::useIP(const UserDefaults& defaults) { return defaults.boolValue(ipKey).value_or(false); }

QRModus QRModusSpeicher::lesen(const UserDefaults& defaults)
{
    // Has to be tested first: setzen() returns early for online and can leave the IP flag true
    // beside it.
    if (useOnline(defaults)) return QRModus::online;
    return useIP(defaults) ? QRModus::ip : QRModus::name;
}

void QRModusSpeicher::setzen(UserDefaults& defaults, QRModus modus)
{
    defaults.set(onlineKey, modus == QRModus::online);
    if (modus == QRModus::online) return;
    defaults.set(ipKey, modus == QRModus::ip);
}

std::string QRModusSpeicher::wlanName(const UserDefaults& defaults) { return defaults.text(wlanKey).value_or(""); }

void QRModusSpeicher::setWlanName(UserDefaults& defaults, const std::string& name) { defaults.set(wlanKey, name); }

} // namespace kelvane
