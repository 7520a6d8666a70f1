/*
 * Fills a buffer from OpenSSL's RAND_bytes and turns it into text, either as a plain token through
 * hexText or as a UUID that writes its own upper-case digits and dashes.
 */
#include "core/util/RandomToken.hpp"

#include <array>
#include <stdexcept>
#include <vector>

#include <openssl/rand.h>

namespace kelvane {

std::string randomHexToken(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    // Zero bytes skip the random source and give an empty string.
    if (bytes > 0 && RAND_bytes(raw.data(), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("Zufallszahlen nicht verfügbar");
    return hexText(raw.data(), raw.size());
}

std::string randomUUID()
{
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("Zufallszahlen nicht verfügbar");
    // Byte 6 carries the version in its high nibble, byte 8 the variant in its top two bits: 0xB7
    // becomes 0x47, 0xF1 becomes 0xB1.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes group the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0F]);
    }
    return out;
}

std::string hexText(const unsigned char* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

} // namespace kelvane
