// A KELVANELIVE_FAKE_DNS value ("name=address,…") and a host name, split at the first NUL: the
// answer is the address of the first pair that names the host exactly, never a piece of another
// pair, and a pair naming it with an address is never missed.

#include "FuzzSupport.hpp"
#include "engine/online/AddressChecker.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);
    const auto nul = all.find('\0');
    const auto value = all.substr(0, nul);
    const auto host = nul == std::string_view::npos ? std::string_view("kirche.example") : all.substr(nul + 1);
    const auto address = AddressChecker::fakeDNS(value, host);

    // The first pair "host=address" with a non-empty address, found another way: by its text
    // between commas.
    std::optional<std::string> expected;
    if (!host.empty() && host.find('=') == std::string_view::npos) {
        std::size_t from = 0;
        while (from <= value.size() && !expected) {
            const auto comma = std::min(value.find(',', from), value.size());
            const auto pair = value.substr(from, comma - from);
            if (pair.size() > host.size() + 1 && pair.starts_with(host) && pair[host.size()] == '=')
                expected = std::string(pair.substr(host.size() + 1));
            from = comma + 1;
        }
    }
    fuzz::check(address == expected, "the answer is not the address of the first pair naming the host");
    return 0;
}
