#include "core/http/HttpError.hpp"

namespace kelvane {

client::HttpError::HttpError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}

std::string_view toString(client::HttpError::Kind kind)
{
    switch (kind) {
    case client::HttpError::Kind::invalidUrl: return "invalidUrl";
    case client::HttpError::Kind::insecureUrl: return "insecureUrl";
    case client::HttpError::Kind::invalidRequest: return "invalidRequest";
    case client::HttpError::Kind::resolve: return "resolve";
    case client::HttpError::Kind::connect: return "connect";
    case client::HttpError::Kind::tls: return "tls";
    case client::HttpError::Kind::timeout: return "timeout";
    case client::HttpError::Kind::protocol: return "protocol";
    case client::HttpError::Kind::closed: return "closed";
    }
    return "unknown";
}

} // namespace kelvane
