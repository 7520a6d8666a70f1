#include "platform/ndi/NDIDiscovery.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Numeric collation at secondary strength: "Kamera 9" before "kamera 10", case counts
// only where nothing else decides.
const icu::Collator* naturalCollator()
{
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setStrength(icu::Collator::TERTIARY);
        return c;
    }();
    return collator.get();
}

boost::asio::thread_pool& discoveryPool()
{
    static boost::asio::thread_pool pool(2);
    return pool;
}

} // namespace

int NDIDiscovery::compareNames(std::string_view a, std::string_view b)
{
    const auto* collator = naturalCollator();
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        auto r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::vector<NDISourceInfo> NDIDiscovery::currentSources(const NDIAPI& api, ndi::FindInstance finder)
{
    std::vector<NDISourceInfo> out;
    std::uint32_t count = 0;
    const ndi::Source* sources = api.findGetCurrentSources(finder, &count);
    if (!sources || count == 0) return out;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = sources[i].name ? sources[i].name : "";
        if (name.empty()) continue;
        NDISourceInfo info{std::move(name), std::nullopt};
        if (sources[i].urlAddress && *sources[i].urlAddress) info.url = sources[i].urlAddress;
        out.push_back(std::move(info));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return compareNames(a.name, b.name) < 0; });
    return out;
}

std::vector<NDISourceInfo> NDIDiscovery::discover(const NDIAPI& api, double timeout)
{
    if (!(timeout >= 0.1)) timeout = 0.1;
    timeout = std::min(timeout, 3600.0);
    ndi::FindCreate settings;
    ndi::FindInstance finder = api.findCreateV2(&settings);
    if (!finder) return {};

    using Seconds = std::chrono::duration<double>;
    auto now = SteadyClock::now();
    auto deadline = now + std::chrono::duration_cast<SteadyClock::duration>(Seconds(timeout));
    auto lastChange = now;
    Seconds step(std::min(timeout * 0.5, 1.0));
    std::vector<NDISourceInfo> list;
    while ((now = SteadyClock::now()) < deadline) {
        Seconds left = deadline - now;
        auto ms = static_cast<std::uint32_t>(std::max(std::min(step, left).count() * 1000, 1.0));
        if (api.findWaitForSources(finder, ms)) {
            list = currentSources(api, finder);
            lastChange = SteadyClock::now();
        } else if (!list.empty() && SteadyClock::now() - lastChange >= step) {
            break;
        }
    }
    list = currentSources(api, finder);
    api.findDestroy(finder);
    return list;
}

boost::asio::awaitable<std::vector<NDISourceInfo>> NDIDiscovery::discoverSources(double timeout, const NDIRuntime& runtime)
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
