#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// An IPv4 or IPv6 network. Made only through `make`, so the host bits are always zero and
// two networks with the same addresses compare equal.
class IPNetwork {
public:
    using Bytes = std::vector<std::uint8_t>;

    // 4 bytes (IPv4) or 16 (IPv6) in network byte order. Brackets and an IPv6 zone ("%en0")
    // are dropped; an IPv4-mapped IPv6 address reads as its IPv4 address.
    static std::optional<Bytes> parse(std::string_view text);
    // Host bits cleared; none unless the byte count is 4 or 16 and the prefix fits.
    static std::optional<IPNetwork> make(const Bytes& address, int prefix);
    // "10.20.0.7/24" reads as 10.20.0.0/24; a bare address is a single-address network.
    static std::optional<IPNetwork> fromCIDR(std::string_view text);
    // Dotted decimal for IPv4, the compressed form for IPv6; empty when it cannot be written.
    static std::string format(const Bytes& address);

    const Bytes& bytes() const { return bytes_; }
    int prefix() const { return prefix_; }
    bool isV4() const { return bytes_.size() == 4; }

    // An IPv4 address never lies in an IPv6 network, nor the reverse.
    bool contains(std::span<const std::uint8_t> address) const;
    // An unreadable text is not contained.
    bool contains(std::string_view address) const;

    // Normalized CIDR text: "10.20.0.0/24", "fd00::/64".
    std::string description() const;

    bool operator==(const IPNetwork&) const = default;

private:
    IPNetwork(Bytes bytes, int prefix) : bytes_(std::move(bytes)), prefix_(prefix) {}
    Bytes bytes_;
    int prefix_ = 0;
};

} // namespace kelvane
