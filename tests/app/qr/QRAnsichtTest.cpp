/*
 * Checks how one set of inputs becomes everything the QR view shows: address, mode, hint lines and
 * whether it may be printed. Each test takes the same base inputs, changes the fields it is about
 * and calls QRAnsicht::aus, whose result does not follow later changes, so each change needs a new
 * call. The account link comes first, then the online address, the IP address and finally the
 * server address. Validity and printing are judged on the address that wins, not on the ones it
 * displaced.
 */
#include "app/qr/QRAnsicht.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The two addresses differ on purpose, so that a result shows which one was picked. With no flag
// set, these inputs mean name mode.
QREingaben qrEingaben()
{
    QREingaben e;
    e.serverURL = "http://kirche.example:8080";
    e.localNetworkURL = "http://192.168.7.20:8080";
    return e;
}

// Switch and address are set separately, because an address can be known while the access is off,
// and the access can be on before an address is known.
OnlineStatus qrOnline(bool an, std::string adresse)
{
    OnlineStatus o;
    o.enabled = an;
    o.address = std::move(adresse);
    return o;
}

TEST(QRAnsicht, TheAddressByAccountLinkThenModeThenServer)
{
    const struct {
        // The first five columns are inputs, the last three the expected address, mode and whether
        // the choice is offered. An empty pair of braces stands for a missing value.
        std::optional<std::string> konto;
        bool online, ip;
        std::optional<std::string> lokal;
        std::optional<OnlineStatus> status;
        std::string adresse;
        QRModus modus;
        bool auswahl;
    } table[] = {
        {std::nullopt, false, false, "http://192.168.7.20:8080", {}, "http://kirche.example:8080", QRModus::name, true},
        {std::nullopt, false, true, "http://192.168.7.20:8080", {}, "http://192.168.7.20:8080", QRModus::ip, true},
        // IP mode without a local address: the server address.
        {std::nullopt, false, true, std::nullopt, {}, "http://kirche.example:8080", QRModus::ip, true},
        {std::nullopt, true, true, "http://192.168.7.20:8080", qrOnline(true, "https://tunnel.example"),
         "https://tunnel.example", QRModus::online, true},
        // Online without an address in the status: the built-in one.
        {std::nullopt, true, false, {}, qrOnline(true, ""), QRAnsicht::standardOnlineAdresse(), QRModus::online, true},
        {std::nullopt, true, false, {}, std::nullopt, QRAnsicht::standardOnlineAdresse(), QRModus::online, true},
        // The account's link wins over every flag.
        {"https://konto.example/l/x",
         true,
         true,
         {},
         std::nullopt,
         "https://konto.example/l/x",
         QRModus::online,
         false},
        {"https://konto.example/l/x", false, false, {}, {}, "https://konto.example/l/x", QRModus::name, false},
    };
    // Every row starts from fresh inputs and overwrites the local address too, so a row without
    // one does not inherit the base value. The two account link rows show that the mode still
    // follows the flags while the link decides the address.
    for (const auto& row : table) {
        auto e = qrEingaben();
        e.kontoLink = row.konto;
        e.useOnline = row.online;
        e.useIP = row.ip;
        e.localNetworkURL = row.lokal;
        e.online = row.status;
        const auto a = QRAnsicht::aus(e);
        EXPECT_EQ(a.adresse, row.adresse);
        EXPECT_EQ(a.modus, row.modus);
        EXPECT_EQ(a.auswahlDa, row.auswahl);
    }
}

TEST(QRAnsicht, TheOnlineAccessOffDimsAndBlocksPrintingButNotWithAnAccountLink)
{
    auto e = qrEingaben();
    // Online mode without a status counts as switched off, so an unknown state blocks printing
    // just as a known "off" does.
    e.useOnline = true;
    auto a = QRAnsicht::aus(e);
    EXPECT_TRUE(a.onlineAus);
    EXPECT_FALSE(a.druckbar);
    // A known address is not enough: the enabled flag decides.
    e.online = qrOnline(false, "https://tunnel.example");
    EXPECT_TRUE(QRAnsicht::aus(e).onlineAus);
    e.online = qrOnline(true, "https://tunnel.example");
    a = QRAnsicht::aus(e);
    EXPECT_FALSE(a.onlineAus);
    EXPECT_TRUE(a.druckbar);
    // Online mode is still chosen and its status is gone again, which alone would count as off.
    // The account link does not depend on that access and lifts the block.
    e.online = std::nullopt;
    e.kontoLink = "https://konto.example/l/x";
    EXPECT_FALSE(QRAnsicht::aus(e).onlineAus);
}

TEST(QRAnsicht, TheIPHintFollowsTheFlagsAlsoWithAnAccountLink)
{
    auto e = qrEingaben();
    EXPECT_FALSE(QRAnsicht::aus(e).ipHinweis);
    e.useIP = true;
    auto a = QRAnsicht::aus(e);
    // Stops the test if the hint is missing, since the next lines reach into the optional.
    ASSERT_TRUE(a.ipHinweis);
    EXPECT_EQ(a.ipHinweis->farbton, Farbton::secondary);
    EXPECT_EQ(a.ipHinweis->text, "Die IP-Adresse kann sich ändern, wenn der Router sie neu vergibt. Am besten im "
                                 "Router fest zuweisen.");
    e.localNetworkURL.reset();
    a = QRAnsicht::aus(e);
    EXPECT_EQ(a.ipHinweis, (QRZeile{"Keine IP-Adresse gefunden – ist der Computer im Netz?", Farbton::orange}));
    e.kontoLink = "https://konto.example/l/x";
    EXPECT_TRUE(QRAnsicht::aus(e).ipHinweis);
    // The IP flag is still set here; online mode outranks it, and the hint goes even though the
    // local address is still missing.
    e.useOnline = true;
    EXPECT_FALSE(QRAnsicht::aus(e).ipHinweis);
}

TEST(QRAnsicht, TheGuestNetworkLine)
{
    auto e = qrEingaben();
    GuestNetStatus g;
    g.enabled = true;
    g.interface = "eth1";
    g.url = "http://10.20.0.1:8080";
    e.gast = g;
    EXPECT_EQ(QRAnsicht::aus(e).gastZeile, (QRZeile{"Adresse im Gäste-Netz (eth1)", Farbton::secondary}));
    // The guest network is still enabled but has no address, which turns the line into an orange
    // warning rather than removing it.
    e.gast->url.clear();
    EXPECT_EQ(QRAnsicht::aus(e).gastZeile,
              (QRZeile{"Gäste-Netz nicht aktiv – Adresse im Produktions-Netz", Farbton::orange}));
    e.useOnline = true;
    EXPECT_FALSE(QRAnsicht::aus(e).gastZeile);
    // Online mode has to be off again, otherwise it would hide the line and the enabled flag would
    // not be what is tested.
    e.useOnline = false;
    e.gast->enabled = false;
    EXPECT_FALSE(QRAnsicht::aus(e).gastZeile);
}

TEST(QRAnsicht, ALoopbackAddressIsShownButNotPrinted)
{
    for (const std::string adresse : {"http://localhost:8080", "http://127.0.0.1:8080", "http://127.1.2.3",
                                      "http://[::1]:8080", "https://app.localhost/"}) {
        auto e = qrEingaben();
        e.serverURL = adresse;
        const auto a = QRAnsicht::aus(e);
        EXPECT_TRUE(a.adresseGueltig) << adresse;
        EXPECT_TRUE(a.loopback) << adresse;
        EXPECT_FALSE(a.druckbar) << adresse;
        EXPECT_NE(a.druckHinweis.find("diesen Rechner selbst"), std::string::npos) << adresse;
    }
    for (const std::string adresse : {"http://192.168.7.20:8080", "https://128.0.0.1", "http://localhost.example"}) {
        auto e = qrEingaben();
        e.serverURL = adresse;
        const auto a = QRAnsicht::aus(e);
        EXPECT_FALSE(a.loopback) << adresse;
        EXPECT_TRUE(a.druckbar) << adresse;
        EXPECT_EQ(a.druckHinweis, "") << adresse;
    }
}

TEST(QRAnsicht, AnAddressThatIsNoHTTPAddressIsRefused)
{
    for (const std::string adresse :
         {"ftp://kirche.example", "javascript:alert(1)", "kirche.example", "http://", "file:///etc/passwd", ""}) {
        auto e = qrEingaben();
        // The address goes in as account link because that one wins; the valid server address must
        // not step in for a refused link. A scheme without a host is refused as well as a host
        // without a scheme.
        e.kontoLink = adresse;
        const auto a = QRAnsicht::aus(e);
        EXPECT_FALSE(a.adresseGueltig) << adresse;
        EXPECT_FALSE(a.druckbar) << adresse;
        EXPECT_EQ(a.druckHinweis, "Nur eine http- oder https-Adresse kommt in den Code.") << adresse;
    }
    auto e = qrEingaben();
    // The scheme is compared without regard to case, as capitals are allowed in it.
    e.kontoLink = "HTTPS://Konto.Example/l/x";
    EXPECT_TRUE(QRAnsicht::aus(e).adresseGueltig);
}

TEST(QRAnsicht, TheNoticeTakesTheWifiNameOnlyOutsideOnlineModeAndThePlaceholderByEdition)
{
    auto e = qrEingaben();
    // The name is passed on with its blanks; trimming happens later, in QRAushang::wifiZeile.
    e.wlanName = "  Gast ";
    auto a = QRAnsicht::aus(e);
    EXPECT_EQ(a.aushangWifi, "  Gast ");
    EXPECT_FALSE(a.aushangOnline);
    EXPECT_EQ(a.wlanPlatzhalter, "z. B. Kelvane Gast");
    // The name stays set, but online readers need no local Wi-Fi, so the notice leaves it out.
    e.useOnline = true;
    e.kanzelfunk = true;
    a = QRAnsicht::aus(e);
    EXPECT_FALSE(a.aushangWifi);
    EXPECT_TRUE(a.aushangOnline);
    EXPECT_EQ(a.wlanPlatzhalter, "z. B. Gemeinde-Gast");
    EXPECT_EQ(a.kopierenText, "Adresse kopieren");
    // The label simply follows this flag. How long it stays set is up to the page model.
    e.kopiert = true;
    EXPECT_EQ(QRAnsicht::aus(e).kopierenText, "Kopiert");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
