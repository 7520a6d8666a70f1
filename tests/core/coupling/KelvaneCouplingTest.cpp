#include "core/coupling/KelvaneCoupling.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/util/Base64.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace K = KelvaneCoupling;
using K::Error;

const K::Key couplingKey = K::Key::offRawData(std::string(32, 'k'));
const K::Key other = K::Key::offRawData(std::string(32, 'x'));
constexpr double fixedNow = 1'700'000'000;

struct Request {
    std::string method = "PUT";
    std::string path = "/api/v1/presenter/video";
    std::string body = R"({"laeuft":true})";
    K::HeaderLines head;
};

Request isSigned(const K::Key& key = couplingKey, std::string nonce = "nonce-0123456789abc", double time = fixedNow)
{
    Request a;
    a.head = K::headerLines(key, a.method, a.path, a.body, "Presenter", std::string("Pult"), time, nonce);
    return a;
}

K::Checker::Result checked(K::Checker& p, const Request& a, std::optional<K::Key> key = couplingKey,
                           double now = fixedNow)
{
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& [n, v] : a.head)
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
                }))
                return v;
        return std::nullopt;
    };
    return p.check(key, a.method, a.path, a.body, lookup, now);
}

std::optional<Error> errorFrom(const K::Checker::Result& e)
{
    if (auto f = std::get_if<Error>(&e)) return *f;
    return std::nullopt;
}

TEST(KelvaneCoupling, SignedRequestPassesWithLowerCasedAppAndDevice)
{
    K::Checker p;
    const auto result = checked(p, isSigned());
    ASSERT_TRUE(std::holds_alternative<K::Sender>(result));
    const auto& sender = std::get<K::Sender>(result);
    EXPECT_EQ(sender.app, "presenter");
    EXPECT_EQ(sender.device, "Pult");
    EXPECT_EQ(sender.nonce, "nonce-0123456789abc");
}

// The verifier's order: the first failing check decides.
TEST(KelvaneCoupling, VerifierOrderTable)
{
    struct Case {
        const char* name;
        std::function<void(Request&)> change;
        std::optional<K::Key> key;
        Error expected;
    };
    const std::vector<Case> cases{
        {"no signature, no key", [](Request& a) { a.head.erase("X-Kelvane-Signatur"); }, std::nullopt, Error::missing},
        {"signature, no key, broken headers", [](Request& a) { a.head.erase("X-Kelvane-App"); }, std::nullopt,
         Error::noPassword},
        {"lower-case tag", [](Request& a) { a.head["X-Kelvane-Signatur"].replace(0, 3, "kl1"); }, couplingKey,
         Error::unknownVersion},
        {"no app", [](Request& a) { a.head.erase("X-Kelvane-App"); }, couplingKey, Error::invalid},
        {"app with a full stop", [](Request& a) { a.head["X-Kelvane-App"] = "pre.senter"; }, couplingKey,
         Error::invalid},
        {"app with a space", [](Request& a) { a.head["X-Kelvane-App"] = "pre senter"; }, couplingKey, Error::invalid},
        {"app of 41 characters", [](Request& a) { a.head["X-Kelvane-App"] = std::string(41, 'a'); }, couplingKey,
         Error::invalid},
        {"time with a fraction", [](Request& a) { a.head["X-Kelvane-Zeit"] += ".5"; }, couplingKey, Error::invalid},
        {"time with a leading blank", [](Request& a) { a.head["X-Kelvane-Zeit"] = " " + a.head["X-Kelvane-Zeit"]; },
         couplingKey, Error::invalid},
        {"nonce of 15", [](Request& a) { a.head["X-Kelvane-Nonce"] = std::string(15, 'n'); }, couplingKey,
         Error::invalid},
        {"nonce of 65", [](Request& a) { a.head["X-Kelvane-Nonce"] = std::string(65, 'n'); }, couplingKey,
         Error::invalid},
        {"signature of 31 bytes",
         [](Request& a) { a.head["X-Kelvane-Signatur"] = "KL1:" + base64Encode(std::string(31, 's')); }, couplingKey,
         Error::invalid},
        {"signature of 33 bytes",
         [](Request& a) { a.head["X-Kelvane-Signatur"] = "KL1:" + base64Encode(std::string(33, 's')); }, couplingKey,
         Error::invalid},
        {"signature with a blank", [](Request& a) { a.head["X-Kelvane-Signatur"].insert(6, " "); }, couplingKey,
         Error::invalid},
        {"old and wrong", [](Request& a) { a.head["X-Kelvane-Zeit"] = std::to_string(1'699'999'900); }, other,
         Error::expired},
        {"other password", [](Request&) {}, other, Error::wrong},
        {"body changed by one byte", [](Request& a) { a.body.back() = ']'; }, couplingKey, Error::wrong},
    };
    for (const auto& c : cases) {
        K::Checker p;
        auto a = isSigned();
        c.change(a);
        EXPECT_EQ(errorFrom(checked(p, a, c.key)), c.expected) << c.name;
        EXPECT_EQ(p.remembered(), 0u) << c.name << ": a refused request leaves no nonce";
    }
}

TEST(KelvaneCoupling, DeviceHeaderIsNotSigned)
{
    K::Checker p;
    auto a = isSigned();
    a.head["X-Kelvane-Geraet"] = std::string(90, 'g');
    const auto result = checked(p, a);
    ASSERT_TRUE(std::holds_alternative<K::Sender>(result));
    EXPECT_EQ(std::get<K::Sender>(result).device, std::string(80, 'g'));
}

TEST(KelvaneCoupling, ClockWindowIsSixtySecondsEitherWay)
{
    for (double offset : {60.0, -60.0}) {
        K::Checker p;
        EXPECT_FALSE(errorFrom(checked(p, isSigned(), couplingKey, fixedNow + offset)).has_value()) << offset;
    }
    for (double offset : {60.5, -60.5}) {
        K::Checker p;
        EXPECT_EQ(errorFrom(checked(p, isSigned(), couplingKey, fixedNow + offset)), Error::expired) << offset;
    }
}

TEST(KelvaneCoupling, TimeWithPlusSignParses)
{
    K::Checker p;
    auto a = isSigned();
    a.head["X-Kelvane-Zeit"] = "+" + a.head["X-Kelvane-Zeit"];
    EXPECT_FALSE(errorFrom(checked(p, a)).has_value());
}

TEST(KelvaneCoupling, NonceOfSixteenAndSixtyFourPasses)
{
    for (std::size_t n : {16u, 64u}) {
        K::Checker p;
        EXPECT_FALSE(errorFrom(checked(p, isSigned(couplingKey, std::string(n, 'n')))).has_value()) << n;
    }
}

TEST(KelvaneCoupling, ReplayWithinTheMemoryIsRefused)
{
    K::Checker p;
    EXPECT_FALSE(errorFrom(checked(p, isSigned())).has_value());
    EXPECT_EQ(errorFrom(checked(p, isSigned(), couplingKey, fixedNow + 30)), Error::repeated);
}

TEST(KelvaneCoupling, PruningKeepsOnlyYoungNonces)
{
    K::Checker p;
    for (int i = 0; i < 50; ++i) p.remember("alt-" + std::to_string(i), fixedNow - 200);
    for (int i = 0; i < 5; ++i) p.remember("jung-" + std::to_string(i), fixedNow - 60);
    EXPECT_FALSE(errorFrom(checked(p, isSigned())).has_value());
    EXPECT_EQ(p.remembered(), 6u);
    // Within ten seconds no second pruning happens.
    p.remember("alt-x", fixedNow - 500);
    EXPECT_FALSE(
        errorFrom(checked(p, isSigned(couplingKey, "andere-nonce-0123", fixedNow + 5), couplingKey, fixedNow + 5))
            .has_value());
    EXPECT_EQ(p.remembered(), 8u);
}

TEST(KelvaneCoupling, MoreThanTwentyThousandNoncesPruneAtOnce)
{
    K::Checker p;
    for (std::size_t i = 0; i <= K::Checker::maxNonces; ++i) p.remember("n" + std::to_string(i), fixedNow - 130);
    // The first request prunes at time 0 as well: the last pruning lies far back.
    EXPECT_FALSE(errorFrom(checked(p, isSigned())).has_value());
    EXPECT_EQ(p.remembered(), 1u);
}

TEST(KelvaneCoupling, TwoIdenticalConcurrentRequestsSucceedOnce)
{
    for (int round = 0; round < 20; ++round) {
        K::Checker p;
        const auto a = isSigned(couplingKey, "gleich-" + std::to_string(round) + "-0123456789");
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                if (!errorFrom(checked(p, a)).has_value()) ++ok;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(ok.load(), 1);
    }
}

TEST(KelvaneCoupling, NonceIsTwentyTwoURLSafeCharacters)
{
    for (int i = 0; i < 200; ++i) {
        const auto n = K::newNonce();
        ASSERT_EQ(n.size(), 22u);
        for (char c : n) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << n;
    }
}

TEST(KelvaneCoupling, CanonicalTextOfAGetEndsWithTheDigestOfNothing)
{
    const auto text = K::canonical("get", "/api/v1/kopplung", -5, "abc", "Show", "");
    EXPECT_EQ(text, "KL1\nGET\n/api/v1/kopplung\n-5\nabc\nshow\n"
                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(KelvaneCoupling, HeadersHaveTheirFormsAndNoEmptyDevice)
{
    const auto head = K::headerLines(couplingKey, "GET", "/", "", "Bridge", std::string(), fixedNow + 0.9, "n");
    EXPECT_EQ(head.at("X-Kelvane-App"), "bridge");
    EXPECT_EQ(head.at("X-Kelvane-Zeit"), "1700000000");
    EXPECT_EQ(head.at("X-Kelvane-Signatur").size(), 48u);
    EXPECT_TRUE(head.at("X-Kelvane-Signatur").ends_with("="));
    EXPECT_EQ(head.count("X-Kelvane-Geraet"), 0u);
}

TEST(KelvaneCoupling, ProofBindsNonceAndKind)
{
    const auto a = K::proof(couplingKey, "nonce", "Translation");
    EXPECT_EQ(a, K::proof(couplingKey, "nonce", "translation"));
    EXPECT_NE(a, K::proof(couplingKey, "nonce", "show"));
    EXPECT_NE(a, K::proof(other, "nonce", "translation"));
    EXPECT_EQ(a.size(), 44u);
}

TEST(KelvaneCoupling, ErrorRawValuesAndTexts)
{
    EXPECT_EQ(K::errorOff("wiederholt"), Error::repeated);
    EXPECT_FALSE(K::errorOff("Wiederholt").has_value());
    EXPECT_EQ(K::text(Error::repeated), "Anfrage wiederholt (Nonce schon benutzt)");
    EXPECT_EQ(K::text(Error::expired), "Zeitstempel außerhalb ±60 s (Uhr prüfen)");
}

TEST(KelvaneCoupling, ConstantTimeComparison)
{
    EXPECT_TRUE(K::sameConstant("abc", "abc"));
    EXPECT_FALSE(K::sameConstant("abc", "abd"));
    EXPECT_FALSE(K::sameConstant("abc", "abcd"));
}

// One derivation per case: each costs 210000 iterations.
TEST(KelvaneCoupling, KeyDerivationTrimsAndKeepsTheLengthRule)
{
    const auto a = K::Key::offPassword("  geheim  ");
    const auto b = K::Key::offPassword("geheim");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->key.size(), 32u);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->pruefzeichen().size(), 4u);
    for (char c : a->pruefzeichen()) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'));
    EXPECT_FALSE(K::Key::offPassword("fuenf").has_value());
    EXPECT_FALSE(K::Key::offPassword(std::string(201, 'p')).has_value());
    EXPECT_TRUE(K::Key::offPassword(std::string(200, 'p')).has_value());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
