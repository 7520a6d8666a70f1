#pragma once

// The coupling scheme shared with the sibling applications (presenter, show, bridge and other
// instances of this program): one password becomes a key, the key signs each HTTP request
// between them, proves to a caller that the answering side holds the same password, and gives
// a four-digit check code the operator can compare across machines. Every constant, header
// name and text layout here is a wire contract with programs built elsewhere; one byte off
// and they refuse each other.
//
// Thread safety: the free functions and Key values are safe from any thread; Checker
// guards its nonce memory with its own mutex (see there).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace kelvane {

namespace KelvaneCoupling {

inline constexpr std::string_view version = "KL1";
inline constexpr std::uint32_t iterations = 210000;
inline constexpr double tolerance = 60;
inline constexpr double nonceMemory = 120;
inline constexpr int passwordMin = 6;
inline constexpr int passwordMax = 200;
inline constexpr std::string_view pruefPath = "/api/v1/kopplung";

// Application kind -> DNS-SD service type.
const std::map<std::string, std::string, std::less<>>& serviceTypes();

namespace Header {
inline constexpr std::string_view app = "X-Kelvane-App";
inline constexpr std::string_view device = "X-Kelvane-Geraet";
inline constexpr std::string_view time = "X-Kelvane-Zeit";
inline constexpr std::string_view nonce = "X-Kelvane-Nonce";
inline constexpr std::string_view signature = "X-Kelvane-Signatur";
} // namespace Header

// The 32-byte key. It never leaves the process and is never written anywhere.
struct Key {
    std::string key;

    // PBKDF2-HMAC-SHA256 of the trimmed password (6 to 200 characters) with the scheme's salt
    // and iteration count; none outside the length rule or when the derivation fails. Costs
    // 210000 iterations: call it once per password, off the strands.
    static std::optional<Key> offPassword(std::string_view password);
    // Exactly these bytes, for tests.
    static Key offRawData(std::string bytes) { return Key{std::move(bytes)}; }

    // HMAC-SHA256 of the text's bytes: 32 bytes.
    std::string hmac(std::string_view text) const;
    // Four upper-case hexadecimal digits, equal in every app with the same password.
    std::string pruefzeichen() const;

    bool operator==(const Key&) const = default;
};

enum class Error { missing, noPassword, unknownVersion, invalid, expired, repeated, wrong };

std::string_view rawValue(Error f);
std::optional<Error> errorOff(std::string_view raw);
// The text shown and sent to the peer.
std::string_view text(Error f);

struct Sender {
    std::string app;
    std::optional<std::string> device;
    std::string nonce;
    bool operator==(const Sender&) const = default;
};

std::string sha256Hex(std::string_view bytes);
std::string canonical(std::string_view method, std::string_view path, std::int64_t time, std::string_view nonce,
                      std::string_view app, std::string_view body);
// 22 characters of the URL-safe Base64 alphabet. Throws std::runtime_error when the system has no
// randomness to give.
std::string newNonce();

using HeaderLines = std::map<std::string, std::string>;
// The coupling headers of one request; `time` in seconds since 1970 (its floor is signed).
HeaderLines headerLines(const Key& couplingKey, std::string_view method, std::string_view path, std::string_view body,
                        std::string_view app, const std::optional<std::string>& device, double time,
                        std::string_view nonce);
std::string proof(const Key& couplingKey, std::string_view nonce, std::string_view app);

// Equal only when the lengths and every byte are; the time taken depends on the length alone.
bool sameConstant(std::string_view a, std::string_view b);

// The verifier of the process. Only correctly signed requests enter its nonce memory, so a
// flood of bad requests never grows it; the lookup and the insertion happen under one hold
// of the lock, so two concurrent uses of one signed request succeed exactly once. The HMAC is
// computed outside the lock.
class Checker {
public:
    static constexpr std::size_t maxNonces = 20000;
    using Result = std::variant<Sender, Error>;
    using HeadLookup = std::function<std::optional<std::string>(std::string_view name)>;

    // `path` is the request target as it arrived ("/" when empty); `now` seconds since 1970.
    Result check(const std::optional<Key>& couplingKey, std::string_view method, std::string_view path,
                 std::string_view body, const HeadLookup& head, double now);

    std::size_t remembered() const;
    // For the benchmark and tests: fills the memory as accepted requests would.
    void remember(std::string nonce, double time);

private:
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::unordered_map<std::string, double> seen_;
    double cleanedUp_ = 0;
};

} // namespace KelvaneCoupling

} // namespace kelvane
