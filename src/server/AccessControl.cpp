// The check that keeps another site's page from acting with the browser's login cookie.

#include "server/AccessControl.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/Text.hpp"
#include "server/http/HTTPTypes.hpp"

namespace kelvane {

namespace {

struct Authority {
    std::string host;
    std::optional<int> port;
};

// "host", "host:port", "[v6]" or "[v6]:port"; none when the port is no number.
std::optional<Authority> authority(std::string_view text)
{
    Authority a;
    std::string_view rest;
    if (text.starts_with("[")) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        a.host = text::asciiLower(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.rfind(':');
        a.host = text::asciiLower(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    if (rest.empty()) return a;
    if (rest.front() != ':' || rest.size() == 1 || rest.size() > 6) return std::nullopt;
    int port = 0;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    a.port = port;
    return a;
}

bool isSafeMethod(HTTPMethod method)
{
    return method == HTTPMethod::get || method == HTTPMethod::head || method == HTTPMethod::options;
}

bool isUpgrade(const Request& request)
{
    auto upgrade = request.header("upgrade");
    return upgrade && equalsIgnoringCase(*upgrade, "websocket");
}

} // namespace

bool cookieMayAct(const Request& request)
{
    if (isSafeMethod(request.method) && !isUpgrade(request)) return true;
    const auto origin = request.header("origin");
    if (!origin) return true;
    const auto scheme = origin->find("://");
    if (scheme == std::string_view::npos) return false; // "null" and the like
    const std::string schemeName = text::asciiLower(origin->substr(0, scheme));
    const int defaultPort = schemeName == "https" || schemeName == "wss" ? 443 : 80;
    const auto from = authority(origin->substr(scheme + 3));
    const auto to = authority(request.host());
    if (!from || !to || from->host.empty()) return false;
    // A Host without a port names the default port of the scheme the page was loaded with.
    return from->host == to->host && from->port.value_or(defaultPort) == to->port.value_or(defaultPort);
}

} // namespace kelvane
