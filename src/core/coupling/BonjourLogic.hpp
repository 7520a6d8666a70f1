#pragma once

// The pure rules of DNS-SD for the coupling: service types, this program's TXT record, which
// interfaces it may advertise on (never one that carries only guest addresses), hand-entered
// addresses and the check URLs built from them. Nothing here fails or throws: an unusable
// input gives none.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/NetInterface.hpp"

namespace kelvane::BonjourLogic {

inline constexpr std::string_view ownKind = "translation";
inline constexpr std::string_view ownType = "_kelvane-translation._tcp";
const std::vector<std::string>& soughtKinds();
const std::vector<std::string>& soughtTypes();

std::optional<std::string> art(std::string_view serviceType);
std::map<std::string, std::string> txt(std::string_view version);
std::string txtData(const std::map<std::string, std::string>& fields);

struct Allowed {
    std::vector<std::string> names;
    std::optional<std::string> hint;
};
Allowed allowedInterfaces(const std::vector<NetInterface>& all, const std::vector<NetInterface>& guests);

struct HostPort {
    std::string host;
    int port = 0;
    bool operator==(const HostPort&) const = default;
};
std::optional<HostPort> address(std::string_view text, int standardPort);
std::optional<std::string> url(std::string_view host, int port, std::string_view path);

} // namespace kelvane::BonjourLogic
