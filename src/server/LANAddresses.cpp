/*
 * Turns the system's IPv4 interface entries into a list of addresses, likeliest local one first,
 * and writes it as the body for the admin page. current() feeds the system's entries to from(),
 * which filters, marks private addresses, drops repeats and sorts. As from() takes its entries as
 * an argument, it can run on any given list.
 */
#include "server/LANAddresses.hpp"

#include <algorithm>
#include <charconv>

#include "core/net/SystemAddressSource.hpp"
#include "core/util/JSON.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace {

// Writing and reading share this one table, so the two directions cannot drift apart in their key
// names.
constexpr auto lanAddressFields =
    std::make_tuple(json::field("interface", &LANAddress::interface), json::field("address", &LANAddress::address),
                    json::field("isPrivate", &LANAddress::isPrivate));

// Lower ranks come first. A private address on en0 ranks 0, on enp3s0 1, on wlan0 2; a public
// address ranks 3 whatever its interface.
int lanRank(const LANAddress& a)
{
    if (!a.isPrivate) return 3;
    if (a.interface == "en0" || a.interface == "en1") return 0;
    return a.interface.starts_with("en") ? 1 : 2;
}

} // namespace

void to_json(JSON& j, const LANAddress& v) { json::putFields(j, v, lanAddressFields); }

void from_json(const JSON& j, LANAddress& v) { v = json::readFields(j, lanAddressFields); }

std::vector<LANAddress> LANAddresses::current() { return from(net::systemIPv4Entries()); }

std::vector<LANAddress> LANAddresses::from(const std::vector<NetInterface>& entries)
{
    std::vector<LANAddress> out;
    for (const auto& entry : entries) {
        // Skips link-local addresses, which a host gives itself when it gets none from the
        // network.
        if (entry.address.starts_with("169.254.")) continue;
        LANAddress record{entry.name, entry.address, isPrivate(entry.address)};
        if (std::find(out.begin(), out.end(), record) == out.end()) out.push_back(std::move(record));
    }
    return sorted(std::move(out));
}

bool LANAddresses::isPrivate(std::string_view address)
{
    std::vector<long long> numbers;
    std::size_t start = 0;
    // The bound includes size() so that the piece after the last dot is read too; start then
    // becomes size() + 1 and the loop ends.
    while (start <= address.size()) {
        const auto dot = std::min(address.find('.', start), address.size());
        const auto piece = address.substr(start, dot - start);
        long long value = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // Pieces that are no whole decimal number are dropped, as empty ones are.
        if (!piece.empty() && ec == std::errc{} && end == piece.data() + piece.size()) numbers.push_back(value);
        start = dot + 1;
    }
    // Text without exactly four numbers, such as "::1", counts as not private.
    if (numbers.size() != 4) return false;
    if (numbers[0] == 10) return true;
    if (numbers[0] == 172) return numbers[1] >= 16 && numbers[1] <= 31;
    if (numbers[0] == 192) return numbers[1] == 168;
    return false;
}

std::vector<LANAddress> LANAddresses::sorted(std::vector<LANAddress> addresses)
{
    // Names compare as text, so en10 comes before en2. Entries equal in rank and interface keep
    // their incoming order.
    std::stable_sort(addresses.begin(), addresses.end(), [](const LANAddress& a, const LANAddress& b) {
        const int ra = lanRank(a), rb = lanRank(b);
        return ra != rb ? ra < rb : a.interface < b.interface;
    });
    return addresses;
}

std::string networkAddressesBody(int port, const std::vector<LANAddress>& addresses)
{
    JSON list = JSON::array();
    // The admin page reads the flag as "private", not as the record's own key.
    for (const auto& a : addresses)
        list.push_back(JSON{{"interface", a.interface}, {"address", a.address}, {"private", a.isPrivate}});
    JSON body = JSON::object();
    body["port"] = port;
    body["addresses"] = std::move(list);
    return jsonText(body);
}

} // namespace kelvane
