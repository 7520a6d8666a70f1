#include "core/util/RandomToken.hpp"

#include <stdexcept>
#include <vector>

#include <openssl/rand.h>

namespace kelvane {

std::string randomHexToken(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    if (bytes > 0 && RAND_bytes(raw.data(), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("Zufallszahlen nicht verfügbar");
    return hexText(raw.data(), raw.size());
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
