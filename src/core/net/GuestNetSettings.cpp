#include "core/net/GuestNetSettings.hpp"

#include <algorithm>
#include <utility>

#include "core/net/GuestNetError.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto guestNetSettingsFields = std::make_tuple(
    json::fieldOr("enabled", &GuestNetSettings::enabled), json::fieldOr("mode", &GuestNetSettings::mode),
    json::fieldOr("interface", &GuestNetSettings::interface),
    json::fieldOr("interfaceNetwork", &GuestNetSettings::interfaceNetwork),
    json::fieldOr("ranges", &GuestNetSettings::ranges));

} // namespace

void to_json(JSON& j, const GuestNetSettings& s) { json::putFields(j, s, guestNetSettingsFields); }
void from_json(const JSON& j, GuestNetSettings& s) { s = json::readFields(j, guestNetSettingsFields); }

} // namespace kelvane

namespace kelvane {

namespace {

// Refuses networks that would make the machine itself or most of the internet a guest.
void checkNetwork(const IPNetwork& network, const std::string& written)
{
    const auto& b = network.bytes();
    const IPNetwork::Bytes unspecified(4, 0);
    IPNetwork::Bytes localhost6(16, 0);
    localhost6[15] = 1;
    const bool loopback = (network.isV4() && b[0] == 127) ||
                          (network.isV4() && network.prefix() == 32 && b == unspecified) ||
                          (!network.isV4() && network.prefix() == 128 && b == localhost6);
    if (loopback) throw GuestNetError(written + " ist dieser Computer selbst (Loopback)");
    if (network.isV4() && network.prefix() < 8) throw GuestNetError(written + " ist zu groß (mindestens /8)");
    if (!network.isV4() && network.prefix() < 16) throw GuestNetError(written + " ist zu groß (mindestens /16)");
}

bool validInterfaceName(std::string_view name)
{
    const auto points = text::toCodePoints(name);
    if (points.size() > 32) return false;
    for (char32_t c : points)
        if (!(text::isLetter(c) || text::isNumber(c) || c == U'.' || c == U'_' || c == U'-')) return false;
    return true;
}

std::vector<std::string> rangeEntries(const JSON& value)
{
    std::vector<std::string> entries;
    if (value.is_string()) {
        std::string current;
        for (char c : value.get<std::string>()) {
            if (c == ',' || c == ';' || c == '\n' || c == '\r' || c == ' ' || c == '\t') {
                if (!current.empty()) entries.push_back(std::exchange(current, {}));
            } else {
                current.push_back(c);
            }
        }
        if (!current.empty()) entries.push_back(current);
        return entries;
    }
    if (!value.is_array()) throw GuestNetError("Bereiche als Liste angeben");
    for (const auto& item : value) {
        if (!item.is_string()) throw GuestNetError("Bereiche als Liste angeben");
        entries.push_back(item.get<std::string>());
    }
    return entries;
}

} // namespace

std::vector<IPNetwork> GuestNetSettings::storedNetworks() const
{
    std::vector<IPNetwork> out;
    if (mode == "range") {
        for (const auto& r : ranges)
            if (auto n = IPNetwork::fromCIDR(r)) out.push_back(*n);
    } else if (auto n = IPNetwork::fromCIDR(interfaceNetwork)) {
        out.push_back(*n);
    }
    return out;
}

GuestNetSettings GuestNetSettings::merged(const GuestNetSettings& current, const JSON& patch)
{
    GuestNetSettings s = current;
    if (!patch.is_object()) return s;
    if (auto v = json::member(patch, "enabled"); v && v->is_boolean()) s.enabled = v->get<bool>();
    if (auto v = json::member(patch, "mode"); v && v->is_string()) {
        const auto mode = v->get<std::string>();
        if (mode != "interface" && mode != "range") throw GuestNetError("Art unbekannt: " + mode);
        s.mode = mode;
    }
    if (auto v = json::member(patch, "interface"); v && v->is_string()) {
        const std::string name(text::trimBlanks(v->get<std::string>()));
        if (!validInterfaceName(name)) throw GuestNetError("Schnittstelle ungültig");
        s.interface = name;
    }
    if (auto v = json::member(patch, "interfaceNetwork"); v && v->is_string()) {
        const std::string written(text::trimBlanks(v->get<std::string>()));
        if (written.empty()) {
            s.interfaceNetwork.clear();
        } else {
            auto network = IPNetwork::fromCIDR(written);
            if (!network) throw GuestNetError("Netz der Schnittstelle ungültig: " + written);
            checkNetwork(*network, written);
            s.interfaceNetwork = network->description();
        }
    }
    if (auto v = json::member(patch, "ranges")) {
        std::vector<std::string> ranges;
        for (const auto& raw : rangeEntries(*v)) {
            const std::string written(text::trim(raw));
            if (written.empty()) continue;
            auto network = IPNetwork::fromCIDR(written);
            if (!network) throw GuestNetError("Kein gültiger Bereich: " + written + " (Beispiel 10.20.0.0/24)");
            checkNetwork(*network, written);
            auto normalized = network->description();
            if (std::find(ranges.begin(), ranges.end(), normalized) == ranges.end()) ranges.push_back(normalized);
        }
        if (ranges.size() > 16) throw GuestNetError("Höchstens 16 Bereiche");
        s.ranges = std::move(ranges);
    }
    if (s.enabled) {
        if (s.mode == "range" && s.ranges.empty()) throw GuestNetError("Mindestens einen IP-Bereich eintragen");
        if (s.mode == "interface" && s.interface.empty() && s.interfaceNetwork.empty())
            throw GuestNetError("Schnittstelle wählen");
    }
    return s;
}

} // namespace kelvane
