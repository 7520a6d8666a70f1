#pragma once

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/ndi/NDIAPI.hpp"
#include "platform/ndi/NDIRuntime.hpp"
#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane {

// Finding NDI sources on the network.
class NDIDiscovery {
public:
    NDIDiscovery() = delete;

    // The finder's current sources, without empty names, sorted as a file manager sorts
    // names: letters regardless of case, runs of digits by their value.
    static std::vector<NDISourceInfo> currentSources(const NDIAPI& api, ndi::FindInstance finder);

    // Blocks up to `timeout` seconds (at least 0.1); returns early once a non-empty list
    // has stayed the same for one step (at most a second).
    static std::vector<NDISourceInfo> discover(const NDIAPI& api, double timeout);

    // discover() on a shared worker thread, never on the caller's; empty at once without a
    // usable runtime.
    static boost::asio::awaitable<std::vector<NDISourceInfo>> discoverSources(
        double timeout, const NDIRuntime& runtime = NDIRuntime::shared());
};

} // namespace kelvane
