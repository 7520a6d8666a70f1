/*
 * Translates between the coupling's own terms and what DNS-SD and HTTP need, without any state
 * beyond two lists built at first use. The table in KelvaneCoupling::serviceTypes() is read in
 * both directions: soughtTypes() goes from kind to type, art() from a discovered type back to its
 * kind. For advertising, txt() supplies the fields that txtData() packs into bytes, and
 * allowedInterfaces() picks where they may go out. For checking a sibling, address() splits typed
 * text into a bare host and a port, and url() puts the IPv6 brackets back.
 */
#include "core/coupling/BonjourLogic.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include <boost/url/parse.hpp>

#include "core/coupling/KelvaneCoupling.hpp"
#include "core/text/Text.hpp"

namespace kelvane::BonjourLogic {

namespace {

// The digit test comes first because from_chars would accept a leading minus. Too many digits, as
// in "99999999999", overflow int and give none; the port range itself is left to address().
std::optional<int> bonjourPort(std::string_view digits)
{
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Works on code points, so letters beyond ASCII pass. Colon and percent are let through for IPv6
// with a zone, as in "fe80::1%en0"; a space, "@" or a bracket refuses the host.
bool bonjourHostValid(std::string_view host)
{
    if (host.empty()) return false;
    for (char32_t c : text::toCodePoints(host))
        if (!text::isLetter(c) && !text::isNumber(c) && c != U'.' && c != U'-' && c != U':' && c != U'%' && c != U'_')
            return false;
    return true;
}

} // namespace

const std::vector<std::string>& soughtKinds()
{
    static const std::vector<std::string> kinds{"presenter", "show", "bridge"};
    return kinds;
}

const std::vector<std::string>& soughtTypes()
{
    static const std::vector<std::string> types = [] {
        std::vector<std::string> out;
        // Each sought kind needs an entry in serviceTypes(), since `at` throws for a missing key.
        for (const auto& a : soughtKinds()) out.push_back(KelvaneCoupling::serviceTypes().at(a));
        return out;
    }();
    return types;
}

std::optional<std::string> art(std::string_view serviceType)
{
    // Trailing dots go first, or the suffix test would miss ".local.":
    // "_Kelvane-Translation._tcp.local." becomes "_kelvane-translation._tcp" before the lookup.
    std::string t = text::asciiLower(serviceType);
    while (!t.empty() && t.back() == '.') t.pop_back();
    if (t.ends_with(".local")) t.resize(t.size() - 6);
    for (const auto& [kind, type] : KelvaneCoupling::serviceTypes())
        if (type == t) return kind;
    return std::nullopt;
}

std::map<std::string, std::string> txt(std::string_view version)
{
    return {{"app", std::string(ownKind)},
            {"v", std::string(version)},
            {"kopplung", std::string(KelvaneCoupling::version)},
            {"pfad", std::string(KelvaneCoupling::pruefPath)},
            {"api", "/api/v1"}};
}

std::string txtData(const std::map<std::string, std::string>& fields)
{
    std::string out;
    for (const auto& [key, value] : fields) {
        std::string entry = key + "=" + value;
        // The length in front of each entry is a single byte, so an entry is cut to 255 bytes. The
        // field v=1 becomes the byte 3 followed by "v=1".
        if (entry.size() > 255) entry.resize(255);
        out.push_back(static_cast<char>(entry.size()));
        out += entry;
    }
    return out;
}

Allowed allowedInterfaces(const std::vector<NetInterface>& all, const std::vector<NetInterface>& guests)
{
    std::set<std::string> names;
    for (const auto& i : all) names.insert(i.name);
    Allowed out;
    std::vector<std::string> shared;
    for (const auto& name : names) {
        // e counts the interface's addresses, g those that are guest addresses too. With two
        // addresses, g = 0 allows the name silently, g = 1 allows it with the hint, and g = 2
        // leaves it out.
        std::size_t e = 0, g = 0;
        for (const auto& i : all) {
            if (i.name != name) continue;
            ++e;
            if (std::any_of(guests.begin(), guests.end(),
                            [&](const NetInterface& x) { return x.name == i.name && x.address == i.address; }))
                ++g;
        }
        if (g == 0) {
            out.names.push_back(name);
        } else if (g < e) {
            out.names.push_back(name);
            shared.push_back(name);
        }
    }
    if (!shared.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < shared.size(); ++i) joined += (i ? ", " : "") + shared[i];
        out.hint = "Gäste-Netz teilt sich " + joined +
                   " mit der Produktion – Bonjour ist dort auch für Gäste sichtbar (Kopplung bleibt durch das "
                   "Passwort geschützt).";
    }
    return out;
}

std::optional<HostPort> address(std::string_view input, int standardPort)
{
    std::string_view t = text::trim(input);
    if (text::asciiLower(t.substr(0, 7)) == "http://") t.remove_prefix(7);
    if (text::asciiLower(t.substr(0, 8)) == "https://") t.remove_prefix(8);
    t = t.substr(0, t.find('/'));
    if (t.empty() || t.size() > 255) return std::nullopt;
    HostPort out;
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        out.host = std::string(t.substr(1, close - 1));
        const auto rest = t.substr(close + 1);
        if (rest.starts_with(":")) {
            auto p = bonjourPort(rest.substr(1));
            if (!p) return std::nullopt;
            out.port = *p;
        } else {
            out.port = standardPort;
        }
    } else {
        const auto colons = std::count(t.begin(), t.end(), ':');
        if (colons == 1) {
            const auto at = t.find(':');
            out.host = std::string(t.substr(0, at));
            auto p = bonjourPort(t.substr(at + 1));
            if (!p) return std::nullopt;
            out.port = *p;
        } else {
            if (standardPort <= 0) return std::nullopt;
            out.host = std::string(t);
            out.port = standardPort;
        }
    }
    // Covers typed and standard ports alike; a bracketed host with a standard port of 0 is refused
    // only here.
    if (out.port < 1 || out.port >= 65536 || out.port == 8765) return std::nullopt;
    if (!bonjourHostValid(out.host)) return std::nullopt;
    return out;
}

std::optional<std::string> url(std::string_view host, int port, std::string_view path)
{
    std::string h(host);
    // Boost.URL knows no zone identifiers (RFC 6874), so the text is checked without one.
    std::string checkable = h.substr(0, h.find('%'));
    if (h.find(':') != std::string::npos) {
        checkable = "[" + checkable + "]";
        std::string escaped;
        for (char c : h) {
            if (c == '%')
                escaped += "%25";
            else
                escaped.push_back(c);
        }
        h = "[" + escaped + "]";
    }
    const std::string rest = ":" + std::to_string(port) + std::string(path);
    if (!boost::urls::parse_uri("http://" + checkable + rest)) return std::nullopt;
    return "http://" + h + rest;
}

} // namespace kelvane::BonjourLogic
