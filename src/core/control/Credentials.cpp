#include "core/control/Credentials.hpp"

#include <array>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "core/text/Text.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane::credentials {

namespace {

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

Digest sha256(std::string_view text)
{
    Digest out{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
    return out;
}

const std::string& processKey()
{
    static const std::string key = randomHexToken(32);
    return key;
}

// A typed secret and a stored one that differ only in how accents are composed are the
// same text to whoever typed them.
bool sameSecret(std::string_view given, const std::string& configured)
{
    return !configured.empty() && equalSecrets(text::nfc(given), text::nfc(configured));
}

} // namespace

bool equalSecrets(std::string_view a, std::string_view b)
{
    // Equal-length digests hide the lengths as well as the common prefix.
    const Digest da = sha256(a);
    const Digest db = sha256(b);
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

std::optional<Role> passwordRole(const AppSettings& settings, std::string_view password)
{
    if (password.empty()) return std::nullopt;
    // Both are compared every time, so the reply time does not tell which one matched.
    const bool admin = sameSecret(password, settings.adminPassword);
    const bool technician = sameSecret(password, settings.technicianPassword);
    if (admin) return Role::admin;
    if (technician) return Role::technician;
    return std::nullopt;
}

std::optional<Role> tokenRole(const AppSettings& settings, std::string_view token)
{
    if (token.empty()) return std::nullopt;
    const bool admin = sameSecret(token, settings.adminToken);
    const bool control = sameSecret(token, settings.controlToken);
    const bool read = sameSecret(token, settings.readToken);
    if (admin) return Role::admin;
    if (control) return Role::technician;
    if (read) return Role::read;
    return std::nullopt;
}

std::string passwordStamp(const AppSettings& settings, Role role)
{
    const std::string& password = role == Role::admin ? settings.adminPassword : settings.technicianPassword;
    if (role == Role::read || password.empty()) return {};
    const std::string message = std::string(toString(role)) + ":" + password;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const auto& key = processKey();
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), out, &length);
    return hexText(out, length);
}

} // namespace kelvane::credentials
