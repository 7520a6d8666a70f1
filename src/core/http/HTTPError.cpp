#include "core/http/HTTPError.hpp"

namespace kelvane {

client::HTTPError::HTTPError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}

std::string_view toString(client::HTTPError::Kind kind)
{
    switch (kind) {
    case client::HTTPError::Kind::invalidURL: return "invalidUrl";
    case client::HTTPError::Kind::insecureURL: return "insecureUrl";
    case client::HTTPError::Kind::invalidRequest: return "invalidRequest";
    case client::HTTPError::Kind::resolve: return "resolve";
    case client::HTTPError::Kind::connect: return "connect";
    case client::HTTPError::Kind::tls: return "tls";
    case client::HTTPError::Kind::timeout: return "timeout";
    case client::HTTPError::Kind::protocol: return "protocol";
    case client::HTTPError::Kind::closed: return "closed";
    }
    return "unknown";
}

} // namespace kelvane
