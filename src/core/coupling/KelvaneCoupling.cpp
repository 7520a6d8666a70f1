#include "core/coupling/KelvaneCoupling.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "core/text/Text.hpp"
#include "core/util/Base64.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane::KelvaneCoupling {

namespace {

// The three shared values of the scheme; every program that couples with this one uses the
// same bytes.
constexpr std::string_view couplingSalt = "kelvane-kopplung-salz";  // 21 characters
constexpr std::string_view couplingPruefLabel = "kelvane-pruefung"; // 16 characters
constexpr std::string_view couplingProofLabel = "kl1-beweis";       // 10 characters

static_assert(couplingSalt.size() == 21 && couplingPruefLabel.size() == 16 && couplingProofLabel.size() == 10);

std::string couplingAsciiUpper(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool couplingAppValid(std::string_view app)
{
    if (app.empty() || text::graphemeCount(app) > 40) return false;
    for (char32_t c : text::toCodePoints(app))
        if (!text::isLetter(c) && !text::isNumber(c) && c != U'-' && c != U'_') return false;
    return true;
}

std::optional<std::int64_t> couplingTimeRead(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t amount = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && amount > limit) return std::nullopt;
    if (negative && amount > limit + 1) return std::nullopt;
    if (negative)
        return amount == limit + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(amount);
    return static_cast<std::int64_t>(amount);
}

std::string couplingFirstCharacters(std::string_view text, std::size_t n)
{
    return std::string(text::prefixGraphemes(text, n));
}

} // namespace

const std::map<std::string, std::string, std::less<>>& serviceTypes()
{
    static const std::map<std::string, std::string, std::less<>> table{{"translation", "_kelvane-translation._tcp"},
                                                                       {"presenter", "_kelvane-presenter._tcp"},
                                                                       {"show", "_kelvane-show._tcp"},
                                                                       {"bridge", "_kelvane-bridge._tcp"}};
    return table;
}

std::optional<Key> Key::offPassword(std::string_view password)
{
    const std::string_view trimmed = text::trim(password);
    const auto characters = text::graphemeCount(trimmed);
    if (characters < static_cast<std::size_t>(passwordMin) || characters > static_cast<std::size_t>(passwordMax))
        return std::nullopt;
    std::string key(32, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(trimmed.data(), static_cast<int>(trimmed.size()),
                                     reinterpret_cast<const unsigned char*>(couplingSalt.data()),
                                     static_cast<int>(couplingSalt.size()), static_cast<int>(iterations), EVP_sha256(),
                                     static_cast<int>(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1) return std::nullopt;
    return Key{std::move(key)};
}

std::string Key::hmac(std::string_view text) const
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string Key::pruefzeichen() const
{
    const std::string mac = hmac(couplingPruefLabel);
    char out[5];
    std::snprintf(out, sizeof out, "%02X%02X", static_cast<unsigned char>(mac[0]), static_cast<unsigned char>(mac[1]));
    return std::string(out, 4);
}

std::string_view rawValue(Error f)
{
    switch (f) {
    case Error::missing: return "fehlt";
    case Error::noPassword: return "keinPasswort";
    case Error::unknownVersion: return "unbekannteVersion";
    case Error::invalid: return "ungueltig";
    case Error::expired: return "abgelaufen";
    case Error::repeated: return "wiederholt";
    case Error::wrong: return "falsch";
    }
    return "falsch";
}

std::optional<Error> errorOff(std::string_view raw)
{
    for (auto f : {Error::missing, Error::noPassword, Error::unknownVersion, Error::invalid, Error::expired,
                   Error::repeated, Error::wrong})
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

std::string_view text(Error f)
{
    switch (f) {
    case Error::missing: return "keine Kopplung";
    case Error::noPassword: return "kein Kopplungs-Passwort eingetragen";
    case Error::unknownVersion: return "unbekanntes Kopplungsverfahren";
    case Error::invalid: return "Kopplungs-Kopfzeilen ungültig";
    case Error::expired: return "Zeitstempel außerhalb ±60 s (Uhr prüfen)";
    case Error::repeated: return "Anfrage wiederholt (Nonce schon benutzt)";
    case Error::wrong: return "Passwort passt nicht";
    }
    return "Passwort passt nicht";
}

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hexText(digest, sizeof digest);
}

std::string canonical(std::string_view method, std::string_view path, std::int64_t time, std::string_view nonce,
                      std::string_view app, std::string_view body)
{
    std::string out;
    out.reserve(128 + path.size() + nonce.size() + app.size());
    out.append(version);
    out.push_back('\n');
    out.append(couplingAsciiUpper(method));
    out.push_back('\n');
    out.append(path);
    out.push_back('\n');
    out.append(std::to_string(time));
    out.push_back('\n');
    out.append(nonce);
    out.push_back('\n');
    out.append(text::lower(app));
    out.push_back('\n');
    out.append(sha256Hex(body));
    return out;
}

std::string newNonce()
{
    unsigned char bytes[16];
    // A guessable nonce would let a recorded answer pass for a fresh one: without the
    // system's randomness there is none.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("Zufallszahlen nicht verfügbar");
    std::string text = base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    std::string out;
    for (char c : text) {
        if (c == '=') continue;
        out.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
    }
    return out;
}

HeaderLines headerLines(const Key& couplingKey, std::string_view method, std::string_view path, std::string_view body,
                        std::string_view app, const std::optional<std::string>& device, double time,
                        std::string_view nonce)
{
    const auto seconds = static_cast<std::int64_t>(std::floor(time));
    const std::string signature = couplingKey.hmac(canonical(method, path, seconds, nonce, app, body));
    HeaderLines out;
    out[std::string(Header::app)] = text::lower(app);
    out[std::string(Header::time)] = std::to_string(seconds);
    out[std::string(Header::nonce)] = std::string(nonce);
    out[std::string(Header::signature)] = std::string(version) + ":" + base64Encode(signature);
    if (device && !device->empty()) out[std::string(Header::device)] = couplingFirstCharacters(*device, 80);
    return out;
}

std::string proof(const Key& couplingKey, std::string_view nonce, std::string_view app)
{
    std::string text(couplingProofLabel);
    text.push_back('\n');
    text.append(nonce);
    text.push_back('\n');
    text.append(text::lower(app));
    return base64Encode(couplingKey.hmac(text));
}

bool sameConstant(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    unsigned char acc = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        acc |= static_cast<unsigned char>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return acc == 0;
}

Checker::Result Checker::check(const std::optional<Key>& couplingKey, std::string_view method, std::string_view path,
                               std::string_view body, const HeadLookup& head, double now)
{
    const auto signature = head(Header::signature);
    if (!signature) return Error::missing;
    if (!couplingKey) return Error::noPassword;
    const std::string prefix = std::string(version) + ":";
    if (!signature->starts_with(prefix)) return Error::unknownVersion;

    const auto appHead = head(Header::app);
    if (!appHead) return Error::invalid;
    const std::string app = text::lower(*appHead);
    if (!couplingAppValid(app)) return Error::invalid;

    const auto timeHead = head(Header::time);
    if (!timeHead) return Error::invalid;
    const auto time = couplingTimeRead(*timeHead);
    if (!time) return Error::invalid;

    const auto nonce = head(Header::nonce);
    if (!nonce) return Error::invalid;
    const auto nonceLength = text::graphemeCount(*nonce);
    if (nonceLength < 16 || nonceLength > 64) return Error::invalid;

    const auto mac = base64Decode(std::string_view(*signature).substr(prefix.size()));
    if (!mac || mac->size() != 32) return Error::invalid;

    if (std::fabs(now - static_cast<double>(*time)) > tolerance) return Error::expired;

    const std::string expected = couplingKey->hmac(canonical(method, path, *time, *nonce, app, body));
    if (!sameConstant(expected, *mac)) return Error::wrong;

    {
        std::lock_guard lock(mutex_);
        if (now - cleanedUp_ > 10 || seen_.size() > maxNonces) {
            std::erase_if(seen_, [now](const auto& entry) { return !(now - entry.second < nonceMemory); });
            cleanedUp_ = now;
        }
        if (!seen_.emplace(*nonce, now).second) return Error::repeated;
    }

    Sender sender{app, std::nullopt, *nonce};
    if (auto device = head(Header::device)) sender.device = couplingFirstCharacters(*device, 80);
    return sender;
}

std::size_t Checker::remembered() const
{
    std::lock_guard lock(mutex_);
    return seen_.size();
}

void Checker::remember(std::string nonce, double time)
{
    std::lock_guard lock(mutex_);
    seen_.emplace(std::move(nonce), time);
}

} // namespace kelvane::KelvaneCoupling
