#include "core/http/HttpError.hpp"

namespace kelvane {

client::HttpError::HttpError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}

std::string_view toString(HttpError::Kind kind)
{
    switch (kind) {
    case HttpError::Kind::invalidUrl: return "invalidUrl";
    case HttpError::Kind::insecureUrl: return "insecureUrl";
    case HttpError::Kind::invalidRequest: return "invalidRequest";
    case HttpError::Kind::resolve: return "resolve";
    case HttpError::Kind::connect: return "connect";
    case HttpError::Kind::tls: return "tls";
    case HttpError::Kind::timeout: return "timeout";
    case HttpError::Kind::protocol: return "protocol";
    case HttpError::Kind::closed: return "closed";
    }
    return "unknown";
}

} // namespace kelvane
