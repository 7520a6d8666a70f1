/*
 * Decides the address for the code first and derives the rest from it: aus picks the address, adds
 * the network hints, then runs istHTTP and istLoopback on the result to settle whether and why
 * printing is off. The checks work on the text alone and resolve no host names.
 */
#include "app/qr/QRAnsicht.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QCoreApplication>
#include <QUrl>

#include "core/net/TunnelHelper.hpp"

namespace kelvane {

namespace {
// Looks the text up under the one context "Kelvane"; a text without a translation comes back as
// written.
std::string qrText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }
} // namespace

std::string QRAnsicht::standardOnlineAdresse() { return std::string(TunnelHelper::address); }

// Strict parsing refuses malformed text instead of repairing it, and the host test drops addresses
// such as "http:" that name no target.
bool QRAnsicht::istHTTP(const std::string& adresse)
{
    const QUrl url(QString::fromStdString(adresse), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// Tries the host as a name, then as IPv4, then as IPv6. A host that is none of these, such as an
// ordinary domain name, counts as not loopback.
bool QRAnsicht::istLoopback(const std::string& adresse)
{
    const QString host = QUrl(QString::fromStdString(adresse)).host().toLower();
    if (host == "localhost" || host.endsWith(".localhost")) return true;
    const std::string text = host.toStdString();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

QRAnsicht QRAnsicht::aus(const QREingaben& e)
{
    QRAnsicht a;
    const bool konto = e.kontoLink.has_value();
    a.auswahlDa = !konto;
    a.modus = e.useOnline ? QRModus::online : e.useIP ? QRModus::ip : QRModus::name;

    const std::string onlineAdresse =
        e.online && !e.online->address.empty() ? e.online->address : standardOnlineAdresse();
    // The account link beats every stored choice, and online beats IP. IP mode without a known
    // network address falls through to serverURL, and the hint below says that none was found.
    if (konto)
        a.adresse = *e.kontoLink;
    else if (e.useOnline)
        a.adresse = onlineAdresse;
    else if (e.useIP && e.localNetworkURL)
        a.adresse = *e.localNetworkURL;
    else
        a.adresse = e.serverURL;

    if (e.useIP && !e.useOnline)
        a.ipHinweis = e.localNetworkURL
                          ? QRZeile{qrText("Die IP-Adresse kann sich ändern, wenn der Router sie neu "
                                           "vergibt. Am besten im Router fest zuweisen."),
                                    Farbton::secondary}
                          : QRZeile{qrText("Keine IP-Adresse gefunden – ist der Computer im Netz?"), Farbton::orange};
    // A missing online status counts as switched off. With an account link the question does not
    // arise, since that address does not depend on this access.
    a.onlineAus = !konto && e.useOnline && !(e.online && e.online->enabled);
    if (!e.useOnline && e.gast && e.gast->enabled)
        a.gastZeile = !e.gast->url.empty()
                          ? QRZeile{qrText("Adresse im Gäste-Netz (") + e.gast->interface + ")", Farbton::secondary}
                          : QRZeile{qrText("Gäste-Netz nicht aktiv – Adresse im Produktions-Netz"), Farbton::orange};

    a.kopierenText = e.kopiert ? qrText("Kopiert") : qrText("Adresse kopieren");
    a.adresseGueltig = istHTTP(a.adresse);
    // Loopback is asked only of a valid address, so an invalid one gets the hint about http and
    // https.
    a.loopback = a.adresseGueltig && istLoopback(a.adresse);
    a.druckbar = !a.onlineAus && a.adresseGueltig && !a.loopback;
    if (!a.adresseGueltig)
        a.druckHinweis = qrText("Nur eine http- oder https-Adresse kommt in den Code.");
    else if (a.loopback)
        a.druckHinweis = qrText("Die Adresse zeigt auf diesen Rechner selbst – Handys kämen damit nirgends hin. "
                                "Öffentliche Adresse oder Netzwerk prüfen.");
    a.aushangOnline = e.useOnline;
    // Left unset online, where the notice has no step for joining a network.
    if (!e.useOnline) a.aushangWifi = e.wlanName;
    a.wlanPlatzhalter = e.kanzelfunk ? qrText("z. B. Gemeinde-Gast") : "z. B. Kelvane Gast";
    return a;
}

} // namespace kelvane
