#include "core/net/NetInterface.hpp"

namespace kelvane {

std::optional<IPNetwork> NetInterface::network() const
{
    auto bytes = IPNetwork::parse(address);
    if (!bytes) return std::nullopt;
    return IPNetwork::make(*bytes, prefix);
}

std::string NetInterface::label() const { return name + " \u00B7 " + address + "/" + std::to_string(prefix); }

} // namespace kelvane
