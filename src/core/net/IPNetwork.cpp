#include "core/net/IPNetwork.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

IPNetwork::Bytes masked(const IPNetwork::Bytes& address, int prefix)
{
    IPNetwork::Bytes out = address;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int keep = prefix - 8 * static_cast<int>(i);
        if (keep >= 8) continue;
        if (keep <= 0) {
            out[i] = 0;
            continue;
        }
        out[i] = static_cast<std::uint8_t>(out[i] & (0xFF << (8 - keep)));
    }
    return out;
}

// Digits with an optional leading sign, base 10, nothing else.
std::optional<long long> decimal(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<IPNetwork::Bytes> IPNetwork::parse(std::string_view input)
{
    std::string_view text = text::trimBlanks(input);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (auto zone = text.find('%'); zone != std::string_view::npos) text = text.substr(0, zone);
    if (text.empty()) return std::nullopt;
    const std::string owned(text);
    if (text.find(':') == std::string_view::npos) {
        in_addr v4{};
        if (::inet_pton(AF_INET, owned.c_str(), &v4) == 1) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&v4);
            return Bytes(p, p + 4);
        }
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, owned.c_str(), &v6) != 1) return std::nullopt;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v6);
    const bool mapped = std::all_of(p, p + 10, [](std::uint8_t b) { return b == 0; }) && p[10] == 0xFF && p[11] == 0xFF;
    if (mapped) return Bytes(p + 12, p + 16);
    return Bytes(p, p + 16);
}

std::optional<IPNetwork> IPNetwork::make(const Bytes& address, int prefix)
{
    if (address.size() != 4 && address.size() != 16) return std::nullopt;
    if (prefix < 0 || prefix > 8 * static_cast<int>(address.size())) return std::nullopt;
    return IPNetwork(masked(address, prefix), prefix);
}

std::optional<IPNetwork> IPNetwork::fromCIDR(std::string_view input)
{
    const std::string_view text = text::trimBlanks(input);
    const auto slash = text.find('/');
    const std::string_view addressText = text.substr(0, slash);
    auto address = parse(addressText);
    if (!address) return std::nullopt;
    if (slash == std::string_view::npos) return make(*address, static_cast<int>(8 * address->size()));
    const std::string_view prefixText = text.substr(slash + 1);
    // More than one "/" is never a network.
    if (prefixText.find('/') != std::string_view::npos) return std::nullopt;
    const auto prefix = decimal(prefixText);
    if (!prefix || *prefix < 0) return std::nullopt;
    long long bits = *prefix;
    if (addressText.find(':') != std::string_view::npos && address->size() == 4) {
        // An IPv4-mapped address counts its prefix over all 128 bits.
        if (bits > 128) return std::nullopt;
        bits = std::max(0LL, bits - 96);
    } else if (bits > 8 * static_cast<long long>(address->size())) {
        return std::nullopt;
    }
    return make(*address, static_cast<int>(bits));
}

std::string IPNetwork::format(const Bytes& address)
{
    if (address.size() == 4)
        return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) + "." +
               std::to_string(address[3]);
    if (address.size() != 16) return {};
    char buffer[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, address.data(), buffer, sizeof buffer) == nullptr) return {};
    return buffer;
}

bool IPNetwork::contains(std::span<const std::uint8_t> address) const
{
    // Asked for every request from a guest candidate, so it compares in place.
    if (address.size() != bytes_.size()) return false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const int keep = prefix_ - 8 * static_cast<int>(i);
        if (keep <= 0) break;
        const std::uint8_t mask = keep >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - keep));
        if ((address[i] & mask) != bytes_[i]) return false;
    }
    return true;
}

bool IPNetwork::contains(std::string_view address) const
{
    auto parsed = parse(address);
    return parsed && contains(std::span<const std::uint8_t>(*parsed));
}

std::string IPNetwork::description() const { return format(bytes_) + "/" + std::to_string(prefix_); }

} // namespace kelvane
