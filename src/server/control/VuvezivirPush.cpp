#include "server/control/VuvezivirPush.hpp"

#include <boost/url/parse.hpp>

#include "core/text/Text.hpp"

namespace kelvane {

std::optional<std::string> VuvezivirPush::baseURL(std::string_view typed)
{
    const std::string_view trimmed = text::trim(typed);
    if (trimmed.empty()) return std::nullopt;
    const std::string lowered = text::lower(trimmed);
    std::string candidate(trimmed);
    if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) candidate = "http://" + candidate;
    const auto parsed = boost::urls::parse_uri(candidate);
    if (!parsed || parsed->encoded_host().empty()) return std::nullopt;
    std::string scheme = parsed->has_scheme() ? text::lower(parsed->scheme()) : std::string("http");
    const std::string port = parsed->has_port() && !parsed->port().empty() ? std::string(parsed->port()) : "8000";
    return scheme + "://" + std::string(parsed->encoded_host()) + ":" + port;
}

} // namespace kelvane
