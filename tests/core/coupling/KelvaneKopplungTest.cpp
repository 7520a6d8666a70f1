#include "core/coupling/KelvaneKopplung.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/util/Base64.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace K = KelvaneKopplung;
using K::Fehler;

const K::Schluessel schluessel = K::Schluessel::ausRohdaten(std::string(32, 'k'));
const K::Schluessel anderer = K::Schluessel::ausRohdaten(std::string(32, 'x'));
constexpr double jetzt = 1'700'000'000;

struct Anfrage {
    std::string methode = "PUT";
    std::string pfad = "/api/v1/presenter/video";
    std::string body = R"({"laeuft":true})";
    K::Kopfzeilen kopf;
};

Anfrage signiert(const K::Schluessel& key = schluessel, std::string nonce = "nonce-0123456789abc", double zeit = jetzt)
{
    Anfrage a;
    a.kopf = K::kopfzeilen(key, a.methode, a.pfad, a.body, "Presenter", std::string("Pult"), zeit, nonce);
    return a;
}

K::Pruefer::Ergebnis pruefe(K::Pruefer& p, const Anfrage& a, std::optional<K::Schluessel> key = schluessel,
                            double now = jetzt)
{
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& [n, v] : a.kopf)
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
                }))
                return v;
        return std::nullopt;
    };
    return p.pruefen(key, a.methode, a.pfad, a.body, lookup, now);
}

std::optional<Fehler> fehlerVon(const K::Pruefer::Ergebnis& e)
{
    if (auto f = std::get_if<Fehler>(&e)) return *f;
    return std::nullopt;
}

TEST(KelvaneKopplung, SignedRequestPassesWithLowerCasedAppAndDevice)
{
    K::Pruefer p;
    const auto result = pruefe(p, signiert());
    ASSERT_TRUE(std::holds_alternative<K::Absender>(result));
    const auto& sender = std::get<K::Absender>(result);
    EXPECT_EQ(sender.app, "presenter");
    EXPECT_EQ(sender.geraet, "Pult");
    EXPECT_EQ(sender.nonce, "nonce-0123456789abc");
}

// The verifier's order: the first failing check decides.
TEST(KelvaneKopplung, VerifierOrderTable)
{
    struct Case {
        const char* name;
        std::function<void(Anfrage&)> change;
        std::optional<K::Schluessel> key;
        Fehler expected;
    };
    const std::vector<Case> cases{
        {"no signature, no key", [](Anfrage& a) { a.kopf.erase("X-Kelvane-Signatur"); }, std::nullopt, Fehler::fehlt},
        {"signature, no key, broken headers", [](Anfrage& a) { a.kopf.erase("X-Kelvane-App"); }, std::nullopt,
         Fehler::keinPasswort},
        {"lower-case tag", [](Anfrage& a) { a.kopf["X-Kelvane-Signatur"].replace(0, 3, "kl1"); }, schluessel,
         Fehler::unbekannteVersion},
        {"no app", [](Anfrage& a) { a.kopf.erase("X-Kelvane-App"); }, schluessel, Fehler::ungueltig},
        {"app with a full stop", [](Anfrage& a) { a.kopf["X-Kelvane-App"] = "pre.senter"; }, schluessel,
         Fehler::ungueltig},
        {"app with a space", [](Anfrage& a) { a.kopf["X-Kelvane-App"] = "pre senter"; }, schluessel, Fehler::ungueltig},
        {"app of 41 characters", [](Anfrage& a) { a.kopf["X-Kelvane-App"] = std::string(41, 'a'); }, schluessel,
         Fehler::ungueltig},
        {"time with a fraction", [](Anfrage& a) { a.kopf["X-Kelvane-Zeit"] += ".5"; }, schluessel, Fehler::ungueltig},
        {"time with a leading blank", [](Anfrage& a) { a.kopf["X-Kelvane-Zeit"] = " " + a.kopf["X-Kelvane-Zeit"]; },
         schluessel, Fehler::ungueltig},
        {"nonce of 15", [](Anfrage& a) { a.kopf["X-Kelvane-Nonce"] = std::string(15, 'n'); }, schluessel,
         Fehler::ungueltig},
        {"nonce of 65", [](Anfrage& a) { a.kopf["X-Kelvane-Nonce"] = std::string(65, 'n'); }, schluessel,
         Fehler::ungueltig},
        {"signature of 31 bytes",
         [](Anfrage& a) { a.kopf["X-Kelvane-Signatur"] = "KL1:" + base64Encode(std::string(31, 's')); }, schluessel,
         Fehler::ungueltig},
        {"signature of 33 bytes",
         [](Anfrage& a) { a.kopf["X-Kelvane-Signatur"] = "KL1:" + base64Encode(std::string(33, 's')); }, schluessel,
         Fehler::ungueltig},
        {"signature with a blank", [](Anfrage& a) { a.kopf["X-Kelvane-Signatur"].insert(6, " "); }, schluessel,
         Fehler::ungueltig},
        {"old and wrong", [](Anfrage& a) { a.kopf["X-Kelvane-Zeit"] = std::to_string(1'699'999'900); }, anderer,
         Fehler::abgelaufen},
        {"other password", [](Anfrage&) {}, anderer, Fehler::falsch},
        {"body changed by one byte", [](Anfrage& a) { a.body.back() = ']'; }, schluessel, Fehler::falsch},
    };
    for (const auto& c : cases) {
        K::Pruefer p;
        auto a = signiert();
        c.change(a);
        EXPECT_EQ(fehlerVon(pruefe(p, a, c.key)), c.expected) << c.name;
        EXPECT_EQ(p.gemerkt(), 0u) << c.name << ": a refused request leaves no nonce";
    }
}

TEST(KelvaneKopplung, DeviceHeaderIsNotSigned)
{
    K::Pruefer p;
    auto a = signiert();
    a.kopf["X-Kelvane-Geraet"] = std::string(90, 'g');
    const auto result = pruefe(p, a);
    ASSERT_TRUE(std::holds_alternative<K::Absender>(result));
    EXPECT_EQ(std::get<K::Absender>(result).geraet, std::string(80, 'g'));
}

TEST(KelvaneKopplung, ClockWindowIsSixtySecondsEitherWay)
{
    for (double offset : {60.0, -60.0}) {
        K::Pruefer p;
        EXPECT_FALSE(fehlerVon(pruefe(p, signiert(), schluessel, jetzt + offset)).has_value()) << offset;
    }
    for (double offset : {60.5, -60.5}) {
        K::Pruefer p;
        EXPECT_EQ(fehlerVon(pruefe(p, signiert(), schluessel, jetzt + offset)), Fehler::abgelaufen) << offset;
    }
}

TEST(KelvaneKopplung, TimeWithPlusSignParses)
{
    K::Pruefer p;
    auto a = signiert();
    a.kopf["X-Kelvane-Zeit"] = "+" + a.kopf["X-Kelvane-Zeit"];
    EXPECT_FALSE(fehlerVon(pruefe(p, a)).has_value());
}

TEST(KelvaneKopplung, NonceOfSixteenAndSixtyFourPasses)
{
    for (std::size_t n : {16u, 64u}) {
        K::Pruefer p;
        EXPECT_FALSE(fehlerVon(pruefe(p, signiert(schluessel, std::string(n, 'n')))).has_value()) << n;
    }
}

TEST(KelvaneKopplung, ReplayWithinTheMemoryIsRefused)
{
    K::Pruefer p;
    EXPECT_FALSE(fehlerVon(pruefe(p, signiert())).has_value());
    EXPECT_EQ(fehlerVon(pruefe(p, signiert(), schluessel, jetzt + 30)), Fehler::wiederholt);
}

TEST(KelvaneKopplung, PruningKeepsOnlyYoungNonces)
{
    K::Pruefer p;
    for (int i = 0; i < 50; ++i) p.merken("alt-" + std::to_string(i), jetzt - 200);
    for (int i = 0; i < 5; ++i) p.merken("jung-" + std::to_string(i), jetzt - 60);
    EXPECT_FALSE(fehlerVon(pruefe(p, signiert())).has_value());
    EXPECT_EQ(p.gemerkt(), 6u);
    // Within ten seconds no second pruning happens.
    p.merken("alt-x", jetzt - 500);
    EXPECT_FALSE(
        fehlerVon(pruefe(p, signiert(schluessel, "andere-nonce-0123", jetzt + 5), schluessel, jetzt + 5)).has_value());
    EXPECT_EQ(p.gemerkt(), 8u);
}

TEST(KelvaneKopplung, MoreThanTwentyThousandNoncesPruneAtOnce)
{
    K::Pruefer p;
    for (std::size_t i = 0; i <= K::Pruefer::maxNonces; ++i) p.merken("n" + std::to_string(i), jetzt - 130);
    // The first request prunes at time 0 as well: the last pruning lies far back.
    EXPECT_FALSE(fehlerVon(pruefe(p, signiert())).has_value());
    EXPECT_EQ(p.gemerkt(), 1u);
}

TEST(KelvaneKopplung, TwoIdenticalConcurrentRequestsSucceedOnce)
{
    for (int round = 0; round < 20; ++round) {
        K::Pruefer p;
        const auto a = signiert(schluessel, "gleich-" + std::to_string(round) + "-0123456789");
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                if (!fehlerVon(pruefe(p, a)).has_value()) ++ok;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(ok.load(), 1);
    }
}

TEST(KelvaneKopplung, NonceIsTwentyTwoURLSafeCharacters)
{
    for (int i = 0; i < 200; ++i) {
        const auto n = K::neueNonce();
        ASSERT_EQ(n.size(), 22u);
        for (char c : n) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << n;
    }
}

TEST(KelvaneKopplung, CanonicalTextOfAGetEndsWithTheDigestOfNothing)
{
    const auto text = K::kanonisch("get", "/api/v1/kopplung", -5, "abc", "Show", "");
    EXPECT_EQ(text, "KL1\nGET\n/api/v1/kopplung\n-5\nabc\nshow\n"
                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(KelvaneKopplung, HeadersHaveTheirFormsAndNoEmptyDevice)
{
    const auto kopf = K::kopfzeilen(schluessel, "GET", "/", "", "Bridge", std::string(), jetzt + 0.9, "n");
    EXPECT_EQ(kopf.at("X-Kelvane-App"), "bridge");
    EXPECT_EQ(kopf.at("X-Kelvane-Zeit"), "1700000000");
    EXPECT_EQ(kopf.at("X-Kelvane-Signatur").size(), 48u);
    EXPECT_TRUE(kopf.at("X-Kelvane-Signatur").ends_with("="));
    EXPECT_EQ(kopf.count("X-Kelvane-Geraet"), 0u);
}

TEST(KelvaneKopplung, ProofBindsNonceAndKind)
{
    const auto a = K::beweis(schluessel, "nonce", "Translation");
    EXPECT_EQ(a, K::beweis(schluessel, "nonce", "translation"));
    EXPECT_NE(a, K::beweis(schluessel, "nonce", "show"));
    EXPECT_NE(a, K::beweis(anderer, "nonce", "translation"));
    EXPECT_EQ(a.size(), 44u);
}

TEST(KelvaneKopplung, FehlerRawValuesAndTexts)
{
    EXPECT_EQ(K::fehlerAus("wiederholt"), Fehler::wiederholt);
    EXPECT_FALSE(K::fehlerAus("Wiederholt").has_value());
    EXPECT_EQ(K::text(Fehler::wiederholt), "Anfrage wiederholt (Nonce schon benutzt)");
    EXPECT_EQ(K::text(Fehler::abgelaufen), "Zeitstempel außerhalb ±60 s (Uhr prüfen)");
}

TEST(KelvaneKopplung, ConstantTimeComparison)
{
    EXPECT_TRUE(K::gleichKonstant("abc", "abc"));
    EXPECT_FALSE(K::gleichKonstant("abc", "abd"));
    EXPECT_FALSE(K::gleichKonstant("abc", "abcd"));
}

// One derivation per case: each costs 210000 iterations.
TEST(KelvaneKopplung, KeyDerivationTrimsAndKeepsTheLengthRule)
{
    const auto a = K::Schluessel::ausPasswort("  geheim  ");
    const auto b = K::Schluessel::ausPasswort("geheim");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->key.size(), 32u);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->pruefzeichen().size(), 4u);
    for (char c : a->pruefzeichen()) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'));
    EXPECT_FALSE(K::Schluessel::ausPasswort("fuenf").has_value());
    EXPECT_FALSE(K::Schluessel::ausPasswort(std::string(201, 'p')).has_value());
    EXPECT_TRUE(K::Schluessel::ausPasswort(std::string(200, 'p')).has_value());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
