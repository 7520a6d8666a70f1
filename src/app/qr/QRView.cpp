/*
 * Computes the page's whole state in one pass. off() picks the address first, then tests it with
 * isHTTP() and isLoopback(), and the results decide on printing and its hint. Nothing is kept
 * between calls; the texts follow the translator installed at the time.
 */
#include "app/qr/QRView.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QCoreApplication>
#include <QUrl>

#include "core/net/TunnelHelper.hpp"

namespace kelvane {

namespace {
std::string qrText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }
} // namespace

std::string QRView::standardOnlineAddress() { return std::string(TunnelHelper::address); }

bool QRView::isHTTP(const std::string& address)
{
    // Strict parsing rejects malformed input that the tolerant default would try to repair.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool QRView::isLoopback(const std::string& address)
{
    // host() gives an IPv6 address without its brackets, the form inet_pton accepts.
    const QString host = QUrl(QString::fromStdString(address)).host().toLower();
    if (host == "localhost" || host.endsWith(".localhost")) return true;
    const std::string text = host.toStdString();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

QRView QRView::off(const QRInputs& e)
{
    QRView a;
    const bool account = e.accountLink.has_value();
    a.choiceDa = !account;
    a.mode = e.useOnline ? QRMode::online : e.useIP ? QRMode::ip : QRMode::name;

    const std::string onlineAddress =
        e.online && !e.online->address.empty() ? e.online->address : standardOnlineAddress();
    // The order is the precedence: account link, online, IP, server. If IP is chosen but no local
    // address is known, the server's address is used and ipHint turns orange.
    if (account)
        a.address = *e.accountLink;
    else if (e.useOnline)
        a.address = onlineAddress;
    else if (e.useIP && e.localNetworkURL)
        a.address = *e.localNetworkURL;
    else
        a.address = e.serverURL;

    if (e.useIP && !e.useOnline)
        a.ipHint = e.localNetworkURL
                       ? QRRow{qrText("Die IP-Adresse kann sich ändern, wenn der Router sie neu "
                                      "vergibt. Am besten im Router fest zuweisen."),
                               Tone::secondary}
                       : QRRow{qrText("Keine IP-Adresse gefunden – ist der Computer im Netz?"), Tone::orange};
    // A missing online status counts as off, just like a disabled one.
    a.onlineOff = !account && e.useOnline && !(e.online && e.online->enabled);
    if (!e.useOnline && e.guest && e.guest->enabled)
        a.guestRow = !e.guest->url.empty()
                         ? QRRow{qrText("Adresse im Gäste-Netz (") + e.guest->interface + ")", Tone::secondary}
                         : QRRow{qrText("Gäste-Netz nicht aktiv – Adresse im Produktions-Netz"), Tone::orange};

    a.copyText = e.copied ? qrText("Kopiert") : qrText("Adresse kopieren");
    a.addressValid = isHTTP(a.address);
    a.loopback = a.addressValid && isLoopback(a.address);
    a.printable = !a.onlineOff && a.addressValid && !a.loopback;
    if (!a.addressValid)
        a.printHint = qrText("Nur eine http- oder https-Adresse kommt in den Code.");
    else if (a.loopback)
        a.printHint = qrText("Die Adresse zeigt auf diesen Rechner selbst – Handys kämen damit nirgends hin. "
                             "Öffentliche Adresse oder Netzwerk prüfen.");
    a.posterOnline = e.useOnline;
    if (!e.useOnline) a.posterWifi = e.wifiName;
    a.wifiPlaceholder = e.kanzelfunk ? qrText("z. B. Gemeinde-Gast") : "z. B. Kelvane Gast";
    return a;
}

} // namespace kelvane
