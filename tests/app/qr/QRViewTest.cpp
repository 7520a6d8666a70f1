/*
 * Checks the pure step from inputs to what the QR page shows: QRView::off takes the addresses,
 * flags and statuses in a QRInputs and returns the address, hints and permissions. Nothing is
 * drawn and no engine runs. Tests change one set of inputs step by step and call off again after
 * each change, so a later expectation builds on the fields set before it.
 */
#include "app/qr/QRView.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The starting point of the tests: two different addresses, so a result shows which of them was
// taken, and nothing else set.
QRInputs qrInputs()
{
    QRInputs e;
    e.serverURL = "http://kirche.example:8080";
    e.localNetworkURL = "http://192.168.7.20:8080";
    return e;
}

// Sets only the switch and the address; the state text stays at its default, so what is checked
// here does not hang on it.
OnlineStatus qrOnline(bool an, std::string address)
{
    OnlineStatus o;
    o.enabled = an;
    o.address = std::move(address);
    return o;
}

TEST(QRView, TheAddressByAccountLinkThenModeThenServer)
{
    // The order of precedence, one case a row: account link, online, IP, server address. The mode
    // column follows the flags even where the link decides the address, so the stored choice is
    // not lost; only choiceDa turns false, because there is nothing left to choose.
    const struct {
        std::optional<std::string> account;
        bool online, ip;
        std::optional<std::string> local;
        std::optional<OnlineStatus> status;
        std::string address;
        QRMode mode;
        bool choice;
    } table[] = {
        {std::nullopt, false, false, "http://192.168.7.20:8080", {}, "http://kirche.example:8080", QRMode::name, true},
        {std::nullopt, false, true, "http://192.168.7.20:8080", {}, "http://192.168.7.20:8080", QRMode::ip, true},
        // IP mode without a local address: the server address.
        {std::nullopt, false, true, std::nullopt, {}, "http://kirche.example:8080", QRMode::ip, true},
        {std::nullopt, true, true, "http://192.168.7.20:8080", qrOnline(true, "https://tunnel.example"),
         "https://tunnel.example", QRMode::online, true},
        // Online without an address in the status: the built-in one.
        {std::nullopt, true, false, {}, qrOnline(true, ""), QRView::standardOnlineAddress(), QRMode::online, true},
        {std::nullopt, true, false, {}, std::nullopt, QRView::standardOnlineAddress(), QRMode::online, true},
        // The account's link wins over every flag.
        {"https://konto.example/l/x", true, true, {}, std::nullopt, "https://konto.example/l/x", QRMode::online, false},
        {"https://konto.example/l/x", false, false, {}, {}, "https://konto.example/l/x", QRMode::name, false},
    };
    for (const auto& row : table) {
        auto e = qrInputs();
        e.accountLink = row.account;
        e.useOnline = row.online;
        e.useIP = row.ip;
        // Replaces the default from qrInputs; a row with {} here has no local address at all.
        e.localNetworkURL = row.local;
        e.online = row.status;
        const auto a = QRView::off(e);
        EXPECT_EQ(a.address, row.address);
        EXPECT_EQ(a.mode, row.mode);
        EXPECT_EQ(a.choiceDa, row.choice);
    }
}

TEST(QRView, TheOnlineAccessOffDimsAndBlocksPrintingButNotWithAnAccountLink)
{
    auto e = qrInputs();
    e.useOnline = true;
    auto a = QRView::off(e);
    // No status at all counts as switched off, just like a status whose switch is off although it
    // has an address.
    EXPECT_TRUE(a.onlineOff);
    EXPECT_FALSE(a.printable);
    e.online = qrOnline(false, "https://tunnel.example");
    EXPECT_TRUE(QRView::off(e).onlineOff);
    e.online = qrOnline(true, "https://tunnel.example");
    a = QRView::off(e);
    EXPECT_FALSE(a.onlineOff);
    EXPECT_TRUE(a.printable);
    e.online = std::nullopt;
    e.accountLink = "https://konto.example/l/x";
    // The online flag is still set and the status gone, but the link does not depend on the online
    // access.
    EXPECT_FALSE(QRView::off(e).onlineOff);
}

TEST(QRView, TheIPHintFollowsTheFlagsAlsoWithAnAccountLink)
{
    auto e = qrInputs();
    EXPECT_FALSE(QRView::off(e).ipHint);
    e.useIP = true;
    auto a = QRView::off(e);
    ASSERT_TRUE(a.ipHint);
    EXPECT_EQ(a.ipHint->tone, Tone::secondary);
    EXPECT_EQ(a.ipHint->text, "Die IP-Adresse kann sich ändern, wenn der Router sie neu vergibt. Am besten im "
                              "Router fest zuweisen.");
    // Without a local address the hint stays and changes its text and tone: it now reports a
    // problem instead of giving advice.
    e.localNetworkURL.reset();
    a = QRView::off(e);
    EXPECT_EQ(a.ipHint, (QRRow{"Keine IP-Adresse gefunden – ist der Computer im Netz?", Tone::orange}));
    e.accountLink = "https://konto.example/l/x";
    EXPECT_TRUE(QRView::off(e).ipHint);
    e.useOnline = true;
    // The IP flag is still set here: online hides the hint, as it also wins the mode.
    EXPECT_FALSE(QRView::off(e).ipHint);
}

TEST(QRView, TheGuestNetworkLine)
{
    auto e = qrInputs();
    GuestNetStatus g;
    g.enabled = true;
    g.interface = "eth1";
    g.url = "http://10.20.0.1:8080";
    e.guest = g;
    EXPECT_EQ(QRView::off(e).guestRow, (QRRow{"Adresse im Gäste-Netz (eth1)", Tone::secondary}));
    // Enabled but without an address means the guest network is not up; the line then warns in
    // orange that the address shown belongs to the other network.
    e.guest->url.clear();
    EXPECT_EQ(QRView::off(e).guestRow, (QRRow{"Gäste-Netz nicht aktiv – Adresse im Produktions-Netz", Tone::orange}));
    e.useOnline = true;
    EXPECT_FALSE(QRView::off(e).guestRow);
    e.useOnline = false;
    // A guest network that is switched off gives no line at all, not the orange warning.
    e.guest->enabled = false;
    EXPECT_FALSE(QRView::off(e).guestRow);
}

TEST(QRView, ALoopbackAddressIsShownButNotPrinted)
{
    for (const std::string address : {"http://localhost:8080", "http://127.0.0.1:8080", "http://127.1.2.3",
                                      "http://[::1]:8080", "https://app.localhost/"}) {
        auto e = qrInputs();
        e.serverURL = address;
        const auto a = QRView::off(e);
        EXPECT_TRUE(a.addressValid) << address;
        EXPECT_TRUE(a.loopback) << address;
        EXPECT_FALSE(a.printable) << address;
        EXPECT_NE(a.printHint.find("diesen Rechner selbst"), std::string::npos) << address;
    }
    for (const std::string address : {"http://192.168.7.20:8080", "https://128.0.0.1", "http://localhost.example"}) {
        auto e = qrInputs();
        e.serverURL = address;
        const auto a = QRView::off(e);
        EXPECT_FALSE(a.loopback) << address;
        EXPECT_TRUE(a.printable) << address;
        EXPECT_EQ(a.printHint, "") << address;
    }
}

TEST(QRView, AnAddressThatIsNoHTTPAddressIsRefused)
{
    for (const std::string address :
         {"ftp://kirche.example", "javascript:alert(1)", "kirche.example", "http://", "file:///etc/passwd", ""}) {
        auto e = qrInputs();
        // Fed in as the account link because that wins over the other addresses, so the string
        // under test is the one that gets judged. A bad link is refused and not replaced by the
        // server address.
        e.accountLink = address;
        const auto a = QRView::off(e);
        EXPECT_FALSE(a.addressValid) << address;
        EXPECT_FALSE(a.printable) << address;
        EXPECT_EQ(a.printHint, "Nur eine http- oder https-Adresse kommt in den Code.") << address;
    }
    auto e = qrInputs();
    // Scheme and host are compared without regard to case, so capitals do not make a link invalid.
    e.accountLink = "HTTPS://Konto.Example/l/x";
    EXPECT_TRUE(QRView::off(e).addressValid);
}

TEST(QRView, TheNoticeTakesTheWifiNameOnlyOutsideOnlineModeAndThePlaceholderByEdition)
{
    auto e = qrInputs();
    e.wifiName = "  Gast ";
    auto a = QRView::off(e);
    // Passed on with its blanks; trimming is left to QRPoster::wifiRow.
    EXPECT_EQ(a.posterWifi, "  Gast ");
    EXPECT_FALSE(a.posterOnline);
    EXPECT_EQ(a.wifiPlaceholder, "z. B. Kelvane Gast");
    e.useOnline = true;
    e.kanzelfunk = true;
    a = QRView::off(e);
    // The name is still in the inputs and is only held back, so it returns when online mode is
    // left.
    EXPECT_FALSE(a.posterWifi);
    EXPECT_TRUE(a.posterOnline);
    EXPECT_EQ(a.wifiPlaceholder, "z. B. Gemeinde-Gast");
    EXPECT_EQ(a.copyText, "Adresse kopieren");
    e.copied = true;
    EXPECT_EQ(QRView::off(e).copyText, "Kopiert");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
