#include "engine/online/AddressEntry.hpp"

#include <arpa/inet.h>
#include <unistd.h>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace kelvane {

namespace {

struct ParsedAddress {
    std::string scheme;
    std::string host;
    std::optional<int> port;
};

std::optional<ParsedAddress> parseAddress(std::string_view text)
{
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed) return std::nullopt;
    const auto& url = *parsed;
    ParsedAddress out;
    out.scheme = std::string(url.scheme());
    if (!url.has_authority()) return std::nullopt;
    out.host = std::string(url.encoded_host_address());
    if (url.has_port() && !url.port().empty()) out.port = static_cast<int>(url.port_number());
    return out;
}

std::string_view trimSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<int> unlessDefault(int port, int defaultPort)
{
    return port == defaultPort ? std::nullopt : std::optional<int>(port);
}

} // namespace

bool AddressEntry::isIPv4(std::string_view text)
{
    in_addr out{};
    return ::inet_pton(AF_INET, std::string(text).c_str(), &out) == 1;
}

std::vector<AddressEntry> AddressEntry::build(std::string_view publicAddress, int port,
                                              const std::vector<OwnAddress>& own,
                                              const std::optional<std::string>& mdnsName,
                                              const std::optional<std::string>& online)
{
    std::vector<AddressEntry> out;
    const auto typed = trimSpacesAndTabs(publicAddress);
    if (!typed.empty()) {
        const bool hasScheme = typed.find("://") != std::string_view::npos;
        const auto parsed = parseAddress(hasScheme ? std::string(typed) : "http://" + std::string(typed));
        if (parsed && !parsed->host.empty() && !isIPv4(parsed->host)) {
            std::optional<int> linkPort;
            if (parsed->port)
                linkPort = unlessDefault(*parsed->port, parsed->scheme == "https" ? 443 : 80);
            else if (!hasScheme)
                linkPort = unlessDefault(port, 80);
            out.push_back({"domain", AddressKind::domain, "Domain", parsed->host, parsed->scheme, linkPort});
        }
    }
    if (mdnsName)
        out.push_back({"mdns", AddressKind::mdns, "Name im Netz", *mdnsName, "http", unlessDefault(port, 80)});
    for (const auto& a : own)
        out.push_back({"ip-" + a.interface, AddressKind::interface, a.label, a.ip, "http", unlessDefault(port, 80)});
    if (online) {
        const auto parsed = parseAddress(*online);
        if (parsed && !parsed->host.empty())
            out.push_back({"online", AddressKind::online, "Online", parsed->host,
                           parsed->scheme.empty() ? "https" : parsed->scheme, std::nullopt});
    }
    return out;
}

std::string AddressEntry::guestURL(std::string_view h) const
{
    std::string url = scheme + "://" + std::string(h);
    if (port) url += ":" + std::to_string(*port);
    return url;
}

std::optional<std::string> AddressEntry::adminURL() const
{
    if (kind == AddressKind::online) return std::nullopt;
    return guestURL() + "/admin";
}

std::optional<std::string> AddressEntry::localName(std::string_view hostName)
{
    // A full name keeps only its first label, as the local name of the machine.
    const auto label = hostName.substr(0, hostName.find('.'));
    if (label.empty()) return std::nullopt;
    return std::string(label) + ".local";
}

std::optional<std::string> AddressEntry::localName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return localName(std::string_view(name));
}

} // namespace kelvane
