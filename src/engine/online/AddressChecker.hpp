#pragma once

// Checks every entry of the address list at once: name resolution and an HTTP probe, both
// replaceable so that tests resolve to chosen addresses and probe only servers on 127.0.0.1.
//
// The live resolver reads KELVANELIVE_FAKE_DNS ("name=address,…") first, then asks the system
// on a small pool of its own, at most 3 s per name; a name whose resolution is still pending
// is not asked again, the later caller shares the pending answer. The live probe sends one
// HEAD request with a 2 s limit; any HTTP answer counts, and an https certificate must be
// valid for the entry's host name.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "engine/online/AddressCheck.hpp"
#include "engine/online/AddressEntry.hpp"
#include "engine/online/OwnAddress.hpp"

namespace kelvane {

struct AddressChecker {
    // Host name → IPv4 addresses (empty when it does not resolve).
    using Resolve = std::function<boost::asio::awaitable<std::vector<std::string>>(std::string host)>;
    // (URL, Host header or none) → an HTTP server answered.
    using Probe = std::function<boost::asio::awaitable<bool>(std::string url, std::optional<std::string> hostHeader)>;

    Resolve resolve;
    Probe probe;

    // Entry id → status; every entry is checked at the same time.
    boost::asio::awaitable<std::map<std::string, AddressStatus>> check(std::vector<AddressEntry> entries,
                                                                       std::vector<OwnAddress> own) const;

    // The system resolver and the HEAD probe.
    static AddressChecker live();
    // The address of the first pair of a KELVANELIVE_FAKE_DNS value naming `host` exactly.
    static std::optional<std::string> fakeDNS(std::string_view value, std::string_view host);
    static boost::asio::awaitable<std::vector<std::string>> systemResolve(std::string host);
    static boost::asio::awaitable<bool> headProbe(std::string url, std::optional<std::string> hostHeader);
};

} // namespace kelvane
