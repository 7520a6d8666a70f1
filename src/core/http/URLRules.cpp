#include "core/http/URLRules.hpp"

#include <string>

#include <boost/url/parse.hpp>

namespace kelvane {

namespace {

std::string lowerASCII(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

bool URLRules::isLoopbackHost(const boost::urls::url_view& url)
{
    switch (url.host_type()) {
    case boost::urls::host_type::ipv4: return url.host_ipv4_address().is_loopback();
    case boost::urls::host_type::ipv6: return url.host_ipv6_address().is_loopback();
    case boost::urls::host_type::name: {
        std::string host = lowerASCII(url.encoded_host());
        if (host.ends_with('.')) host.pop_back();
        return host == "localhost" || host.ends_with(".localhost");
    }
    default: return false;
    }
}

bool URLRules::isSafeForSecrets(const boost::urls::url_view& url)
{
    if (!url.has_scheme() || !url.has_authority() || url.encoded_host().empty()) return false;
    if (url.has_userinfo()) return false;
    const std::string scheme = lowerASCII(url.scheme());
    return scheme == "https" || (scheme == "http" && isLoopbackHost(url));
}

bool URLRules::isSafeForSecrets(std::string_view url)
{
    auto parsed = boost::urls::parse_absolute_uri(url);
    return parsed && isSafeForSecrets(*parsed);
}

} // namespace kelvane
