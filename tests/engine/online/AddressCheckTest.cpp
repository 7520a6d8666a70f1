/*
 * Checks how guest addresses are judged and how the verdict is explained, first through pure
 * functions on fixed tables, then through a checker that resolves and probes. evaluate combines
 * the kind, the resolved and own addresses and the probe's answer into a status; note, hint and
 * macAddress turn a status into text and into the address to show. The checker tests arrive at the
 * same statuses with name pairs from an environment variable and a loopback HTTP server, or with
 * lambdas in place of resolver and probe. Asynchronous calls run on an io_context local to each
 * test.
 */
#include "engine/online/AddressCheck.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "engine/online/AddressChecker.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using C = AddressStatus::Case;

// The rows fix the order of decisions. An online entry is unknown whatever the probe said, and an
// interface entry follows its probe alone. A name is first checked for a network, then for a
// resolution, then for a match with an own address, and the probe counts last.
TEST(AddressCheck, EvaluateDecidesByKindResolutionAndProbe)
{
    const std::vector<std::string> own{"10.0.0.5", "10.0.1.7"};
    // An empty http means that no probe result exists, which for a matching address is judged like
    // a failed probe.
    struct Case {
        AddressKind kind;
        std::vector<std::string> resolved;
        std::vector<std::string> own;
        std::optional<bool> http;
        AddressStatus expected;
    };
    // A match may sit anywhere in both lists: in the seventh row the second resolved address
    // equals the second own one, so the name is reachable. In the last row nothing matches, and
    // the status names the first entry of each list.
    const std::vector<Case> cases{
        {AddressKind::interface, {}, own, true, AddressStatus::of(C::reachable)},
        {AddressKind::interface, {}, own, false, AddressStatus::of(C::noAnswer)},
        {AddressKind::interface, {}, {}, std::nullopt, AddressStatus::of(C::noAnswer)},
        {AddressKind::online, {}, {}, false, AddressStatus::of(C::unknown)},
        {AddressKind::domain, {"10.0.0.5"}, {}, true, AddressStatus::of(C::noNetwork)},
        {AddressKind::mdns, {}, own, std::nullopt, AddressStatus::of(C::noDNS)},
        {AddressKind::domain, {"8.8.8.8", "10.0.1.7"}, own, true, AddressStatus::of(C::reachable)},
        {AddressKind::domain, {"10.0.1.7"}, own, std::nullopt, AddressStatus::of(C::noAnswer)},
        {AddressKind::domain,
         {"203.0.113.9", "203.0.113.10"},
         own,
         std::nullopt,
         AddressStatus::otherIP("203.0.113.9", "10.0.0.5")},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressCheck::evaluate(c.kind, c.resolved, c.own, c.http), c.expected);
    // Equality must include the addresses. If it compared the case alone, the last table row would
    // pass with wrong addresses in it.
    EXPECT_FALSE(AddressStatus::otherIP("a", "b") == AddressStatus::otherIP("a", "c"));
}

TEST(AddressCheck, NotesAndHints)
{
    EXPECT_EQ(AddressCheck::note(AddressStatus::otherIP("203.0.113.9", "10.0.0.5")),
              "löst auf eine andere IP auf (203.0.113.9) – dieser Computer hat 10.0.0.5");
    // An unknown status has no note, so the result makes no claim about an address that was not
    // checked.
    EXPECT_EQ(AddressCheck::note(AddressStatus::of(C::unknown)), "");
    EXPECT_EQ(AddressCheck::note(AddressStatus::of(C::reachable)), "erreichbar");
    EXPECT_EQ(AddressCheck::note(AddressStatus::of(C::noDNS)), "hier nicht auflösbar");
    EXPECT_EQ(AddressCheck::note(AddressStatus::of(C::noAnswer)), "keine Antwort");
    EXPECT_EQ(AddressCheck::note(AddressStatus::of(C::noNetwork)), "kein Netzwerk");

    // The hints quote this entry's host without its scheme and port.
    const AddressEntry domain{"domain", AddressKind::domain, "Domain", "kirche.example", "http", 8080};
    const std::string alt = "http://10.0.0.5:8080";
    // This sentence is added when another address can be offered. The severity then drops from
    // error to warning, as guests still have a way in.
    const std::string closing = " Handys im selben Netz erreichen die App über:";
    using S = AddressHint::Severity;
    // There is nothing to explain without a domain entry, nor for a domain that is reachable or
    // unknown.
    EXPECT_EQ(AddressCheck::hint(std::nullopt, AddressStatus::of(C::noDNS), alt), std::nullopt);
    EXPECT_EQ(AddressCheck::hint(domain, AddressStatus::of(C::reachable), alt), std::nullopt);
    EXPECT_EQ(AddressCheck::hint(domain, AddressStatus::of(C::unknown), alt), std::nullopt);
    // The alternative is passed in but left out of the hint, since without a network guests could
    // not reach it either.
    EXPECT_EQ(
        AddressCheck::hint(domain, AddressStatus::of(C::noNetwork), alt),
        (AddressHint{S::error, "Dieser Computer hat keine Netzwerkadresse – Kabel oder WLAN prüfen.", std::nullopt}));
    const std::string noDNS = "kirche.example lässt sich in diesem Netz nicht auflösen – du bist vermutlich nicht im "
                              "Produktionsnetz der Gemeinde oder ohne Internet.";
    EXPECT_EQ(AddressCheck::hint(domain, AddressStatus::of(C::noDNS), std::nullopt),
              (AddressHint{S::error, noDNS, std::nullopt}));
    EXPECT_EQ(AddressCheck::hint(domain, AddressStatus::of(C::noDNS), alt),
              (AddressHint{S::warning, noDNS + closing, alt}));
    EXPECT_EQ(AddressCheck::hint(domain, AddressStatus::of(C::noAnswer), std::nullopt)->text,
              "kirche.example zeigt auf diesen Computer, aber der Server antwortet dort nicht (Firewall oder Port?).");
    EXPECT_EQ(AddressCheck::hint(domain, AddressStatus::otherIP("203.0.113.9", "10.0.0.5"), alt)->text,
              "kirche.example zeigt auf 203.0.113.9, dieser Computer ist 10.0.0.5 – du bist vermutlich nicht im "
              "Produktionsnetz der Gemeinde (oder der Computer hat eine andere IP)." +
                  closing);

    const auto hint = AddressCheck::hint(domain, AddressStatus::of(C::noDNS), alt);
    // The flag tells that the shown address was swapped for the hint's alternative. If that
    // alternative is already the given address, nothing was swapped and the flag stays false.
    EXPECT_EQ(AddressCheck::macAddress("http://kirche.example:8080", hint), (AddressCheck::GuestAddress{alt, true}));
    EXPECT_EQ(AddressCheck::macAddress(alt, hint), (AddressCheck::GuestAddress{alt, false}));
    // An empty alternative counts as none, so the given address stays.
    EXPECT_EQ(AddressCheck::macAddress("g", AddressHint{S::warning, "t", std::string()}),
              (AddressCheck::GuestAddress{"g", false}));
    EXPECT_EQ(AddressCheck::macAddress("g", std::nullopt), (AddressCheck::GuestAddress{"g", false}));
}

// The text is split at commas and each pair at its first equals sign, so "kirche.test=a=b" yields
// "a=b". The first pair for a name wins. Blanks are not trimmed, and a pair without a sign or
// without a value is passed over.
TEST(AddressChecker, FakeDNSPairsAreTakenExactly)
{
    EXPECT_EQ(AddressChecker::fakeDNS("a.test=10.0.0.1,kirche.test=127.0.0.1", "kirche.test"), "127.0.0.1");
    EXPECT_EQ(AddressChecker::fakeDNS("kirche.test=1.1.1.1,kirche.test=2.2.2.2", "kirche.test"), "1.1.1.1");
    EXPECT_EQ(AddressChecker::fakeDNS("kirche.test,x=1", "kirche.test"), std::nullopt);
    EXPECT_EQ(AddressChecker::fakeDNS("=1.1.1.1,kirche.test=", "kirche.test"), std::nullopt);
    EXPECT_EQ(AddressChecker::fakeDNS(" kirche.test=1.1.1.1", "kirche.test"), std::nullopt);
    EXPECT_EQ(AddressChecker::fakeDNS("kirche.test=a=b", "kirche.test"), "a=b");
    EXPECT_EQ(AddressChecker::fakeDNS("", "kirche.test"), std::nullopt);
}

// A loopback port on which nothing listens.
int closedPort()
{
    asio::io_context io;
    // Port 0 lets the system pick a free one. The acceptor closes on return, so a connection made
    // soon afterwards is refused.
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// Holds the URL and the Host name of each probe in call order. The lambda shares ownership, so the
// log lives as long as the checker that writes to it.
struct ProbeLog {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::optional<std::string>>> calls;
};

// The status code of the reply does not matter for reachability, so the handler uses it just to
// tell a right Host header from a wrong one.
TEST(AddressChecker, TheLiveCheckerProbesOnlyOwnAddressesWithTheNameAsHost)
{
    test::FakeHTTPServer server;
    server.setHandler([](const test::RecordedRequest& r) {
        // Any HTTP answer counts, an error status too.
        return test::FakeResponse{.status = r.header("host") == "kirche.test" ? 404 : 500};
    });
    const int port = server.port();
    ::setenv("KELVANELIVE_FAKE_DNS", "fremd.test=203.0.113.9,kirche.test=127.0.0.1,kaputt", 1);
    // Loopback is declared an own address, so a name resolving to it matches and its probe lands
    // on the fake server.
    const std::vector<OwnAddress> own{{"lo-test", "Test", "127.0.0.1"}};
    // This yields the entries "domain", "ip-lo-test" and "online". The two pushed below add a name
    // pointing elsewhere and an address whose port is closed.
    auto entries = AddressEntry::build("kirche.test:" + std::to_string(port), port, own, std::nullopt,
                                       std::string("https://online.kirche.test"));
    entries.push_back({"domain-fremd", AddressKind::domain, "Domain", "fremd.test", "http", port});
    entries.push_back({"ip-tot", AddressKind::interface, "Tot", "127.0.0.1", "http", closedPort()});
    asio::io_context io;
    const auto result = test::runOn(io, AddressChecker::live().check(entries, own));
    ::unsetenv("KELVANELIVE_FAKE_DNS");
    EXPECT_EQ(result.at("domain"), AddressStatus::of(C::reachable));
    EXPECT_EQ(result.at("ip-lo-test"), AddressStatus::of(C::reachable));
    EXPECT_EQ(result.at("online"), AddressStatus::of(C::unknown));
    EXPECT_EQ(result.at("domain-fremd"), AddressStatus::otherIP("203.0.113.9", "127.0.0.1"));
    EXPECT_EQ(result.at("ip-tot"), AddressStatus::of(C::noAnswer));
    const auto requests = server.requests();
    // The two requests come from "domain" and "ip-lo-test". The probe for "ip-tot" goes to another
    // port, and "online" must not be asked for here.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) EXPECT_EQ(r.method, "HEAD");
}

// The resolver and the probe are replaced by lambdas, so the test sees exactly which URL and Host
// the checker chose.
TEST(AddressChecker, ASecondOwnAddressOfANameIsProbedAndNoOwnAddressMeansNoNetwork)
{
    auto log = std::make_shared<ProbeLog>();
    AddressChecker checker{[](std::string host) -> asio::awaitable<std::vector<std::string>> {
                               if (host == "leer.test") co_return std::vector<std::string>{};
                               // The foreign address comes first on purpose: a checker that looked
                               // at the first result alone would report another IP.
                               co_return std::vector<std::string>{"203.0.113.9", "127.0.0.1"};
                           },
                           [log](std::string url, std::optional<std::string> host) -> asio::awaitable<bool> {
                               // Nothing is awaited while the lock is held, so the coroutine
                               // cannot be suspended with the mutex taken.
                               std::lock_guard lock(log->mutex);
                               log->calls.emplace_back(url, host);
                               co_return true;
                           }};
    const std::vector<OwnAddress> own{{"eth0", "Ethernet", "10.0.0.5"}, {"lo-test", "Test", "127.0.0.1"}};
    std::vector<AddressEntry> entries{{"domain", AddressKind::domain, "Domain", "kirche.test", "http", 8080},
                                      {"mdns", AddressKind::mdns, "Name im Netz", "leer.test", "http", 8080}};
    asio::io_context io;
    auto result = test::runOn(io, checker.check(entries, own));
    EXPECT_EQ(result.at("domain"), AddressStatus::of(C::reachable));
    EXPECT_EQ(result.at("mdns"), AddressStatus::of(C::noDNS));
    ASSERT_EQ(log->calls.size(), 1u);
    // The URL carries the matching own address instead of the name, and the name travels as Host.
    // The probe thus tests this computer and needs no second lookup.
    EXPECT_EQ(log->calls[0].first, "http://127.0.0.1:8080");
    EXPECT_EQ(log->calls[0].second, "kirche.test");

    // Emptying the log lets the check below prove that no probe ran in the second round.
    log->calls.clear();
    result = test::runOn(io, checker.check(entries, {}));
    EXPECT_EQ(result.at("domain"), AddressStatus::of(C::noNetwork));
    // The name that resolves to nothing also reports no network now, because that check comes
    // before the one for DNS.
    EXPECT_EQ(result.at("mdns"), AddressStatus::of(C::noNetwork));
    EXPECT_TRUE(log->calls.empty());
    EXPECT_TRUE(test::runOn(io, checker.check({}, own)).empty());
}

// Bad input and failed connections must come back as false, not as an exception: text that is no
// URL, a scheme other than HTTP, a refused port and a failed TLS handshake.
TEST(AddressChecker, TheProbeAnswersFalseForWhatIsNoHTTPServer)
{
    asio::io_context io;
    EXPECT_FALSE(test::runOn(io, AddressChecker::headProbe("kein url", std::nullopt)));
    EXPECT_FALSE(test::runOn(io, AddressChecker::headProbe("ftp://127.0.0.1:21", std::nullopt)));
    EXPECT_FALSE(
        test::runOn(io, AddressChecker::headProbe("http://127.0.0.1:" + std::to_string(closedPort()), std::nullopt)));
    // A TLS server whose certificate is not trusted by the system counts as no answer.
    test::FakeHTTPServer tls({.tls = true});
    EXPECT_FALSE(test::runOn(io, AddressChecker::headProbe(tls.url(), std::string("kirche.test"))));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
