/*
 * Asks a loaded NDI runtime which sources are on the network and returns them as sorted plain
 * values. The blocking search creates a finder, waits in steps until the list settles or time runs
 * out, reads it once more and destroys the finder. The coroutine entry runs that search on a small
 * thread pool of its own, so the awaiting executor is not held up.
 */
#include "platform/ndi/NDIDiscovery.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

boost::asio::thread_pool& discoveryPool()
{
    // Created on first use and shared by all searches. Each search occupies a thread for its whole
    // wait, so a third one at the same time queues until one of the two ends.
    static boost::asio::thread_pool pool(2);
    return pool;
}

} // namespace

std::vector<NDISourceInfo> NDIDiscovery::currentSources(const NDIAPI& api, ndi::FindInstance finder)
{
    std::vector<NDISourceInfo> out;
    std::uint32_t count = 0;
    const ndi::Source* sources = api.findGetCurrentSources(finder, &count);
    if (!sources || count == 0) return out;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The strings are copied because discover() destroys the finder before it returns the
        // list.
        std::string name = sources[i].name ? sources[i].name : "";
        if (name.empty()) continue;
        NDISourceInfo info{std::move(name), std::nullopt};
        if (sources[i].urlAddress && *sources[i].urlAddress) info.url = sources[i].urlAddress;
        out.push_back(std::move(info));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return text::compareNatural(a.name, b.name) < 0; });
    return out;
}

std::vector<NDISourceInfo> NDIDiscovery::discover(const NDIAPI& api, double timeout)
{
    // Written as a negation so that NaN also becomes 0.1. The upper cap keeps the conversion to
    // clock ticks below in range.
    if (!(timeout >= 0.1)) timeout = 0.1;
    timeout = std::min(timeout, 3600.0);
    ndi::FindCreate settings;
    ndi::FindInstance finder = api.findCreateV2(&settings);
    if (!finder) return {};

    using Seconds = std::chrono::duration<double>;
    auto now = SteadyClock::now();
    auto deadline = now + std::chrono::duration_cast<SteadyClock::duration>(Seconds(timeout));
    auto lastChange = now;
    // Half the timeout, at most a second: 0.6 s gives steps of 0.3 s, 10 s gives steps of 1 s.
    Seconds step(std::min(timeout * 0.5, 1.0));
    std::vector<NDISourceInfo> list;
    while ((now = SteadyClock::now()) < deadline) {
        Seconds left = deadline - now;
        // At least 1 ms, since a remainder below that would truncate to 0 and make the loop spin.
        auto ms = static_cast<std::uint32_t>(std::max(std::min(step, left).count() * 1000, 1.0));
        if (api.findWaitForSources(finder, ms)) {
            list = currentSources(api, finder);
            lastChange = SteadyClock::now();
        } else if (!list.empty() && SteadyClock::now() - lastChange >= step) {
            break;
        }
    }
    // Read again after the loop, so sources are returned even if no wait ever reported a change.
    list = currentSources(api, finder);
    api.findDestroy(finder);
    return list;
}

boost::asio::awaitable<std::vector<NDISourceInfo>> NDIDiscovery::discoverSources(double timeout,
                                                                                 const NDIRuntime& runtime)
{
    if (!runtime.api) co_return std::vector<NDISourceInfo>{};
    // Only plain values and a pointer to the process-long runtime cross into the worker.
    const NDIAPI* api = &*runtime.api;
    auto work = [api, timeout]() -> boost::asio::awaitable<std::vector<NDISourceInfo>> {
        co_return discover(*api, timeout);
    };
    co_return co_await boost::asio::co_spawn(discoveryPool(), work, boost::asio::use_awaitable);
}

} // namespace kelvane
