// The resource monitor: CPU and memory readings and the green/yellow/red traffic light.
#include <chrono>
#include <cmath>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Reads CPU and memory about every five seconds and turns the share of used memory into a green,
// yellow or red level. runResourceTimer calls resourceTick without holding the session between
// ticks, and the tick keeps its readings in resources_. A worse level takes effect on the tick
// that sees it, while the way back to green needs green readings over a span of greenAfter. A
// changed level is logged and emitted, and a change to red also stops the lanes.
constexpr double greenAfter = 120;

ResourceLevel levelOf(double usedPercent, std::int64_t yellowPercent, std::int64_t redPercent)
{
    // Red is tested first: with limits 80 and 90 a reading of 92 passes both and must be red. A
    // reading equal to a limit has reached it.
    if (usedPercent >= static_cast<double>(redPercent)) return ResourceLevel::red;
    if (usedPercent >= static_cast<double>(yellowPercent)) return ResourceLevel::yellow;
    return ResourceLevel::green;
}

} // namespace

LiveSession::Task<void> LiveSession::runResourceTimer(std::weak_ptr<LiveSession> weak)
{
    std::optional<asio::steady_timer> timer;
    if (auto self = weak.lock()) timer.emplace(self->strand_);
    if (!timer) co_return;
    for (;;) {
        // self lives for this statement only, so the wait below does not keep the session alive.
        if (auto self = weak.lock()) co_await self->resourceTick();
        timer->expires_after(std::chrono::seconds(5));
        try {
            co_await timer->async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error& e) {
            if (e.code() == asio::error::operation_aborted) throw;
        }
    }
}

LiveSession::Task<void> LiveSession::resourceTick()
{
    assertOnStrand();
    auto& r = resources_;
    const auto reading = config_.readSystem ? config_.readSystem() : SystemStats::read();
    // CPU time over wall time since the last reading: 1 s of CPU in 5 s gives 20. Two readings
    // with the same wall clock would divide by zero and count as 0.
    r.cpu = reading.wallNanos == r.stats.lastWallNanos
                ? 0.0
                : static_cast<double>(reading.cpuNanos - r.stats.lastCPUNanos) /
                      static_cast<double>(reading.wallNanos - r.stats.lastWallNanos) * 100.0;
    r.stats.lastCPUNanos = reading.cpuNanos;
    r.stats.lastWallNanos = reading.wallNanos;
    r.memoryMB = reading.processMB;
    r.freeMemoryMB = reading.freeMB;
    creditMeter()->setPaidLanguages(paidVoiceLanguages(), now());
    // Without a figure for free memory the level stays as it was; the CPU value and the credit
    // meter are up to date by now.
    if (!reading.freeMB) co_return;

    const auto& s = settings();
    const double free = *reading.freeMB;
    const double used = ResourceThresholds::usedPercent(free, reading.totalMB);
    const ResourceLevel seen = levelOf(used, s.resourceYellowPercent, s.resourceRedPercent);
    const double t = now();
    ResourceLevel next = r.level;
    if (seen == ResourceLevel::red) {
        next = ResourceLevel::red;
        r.greenSince.reset();
    } else if (seen == ResourceLevel::yellow) {
        // A yellow reading at level red does not lower the level, it only restarts the wait for
        // green.
        r.greenSince.reset();
        if (r.level == ResourceLevel::green) next = ResourceLevel::yellow;
    } else if (r.level == ResourceLevel::green) {
        r.greenSince.reset();
    } else if (!r.greenSince) {
        // A first green reading at t = 1000 only starts the wait; the level turns green at the
        // first tick from 1120 on, if no yellow or red comes between.
        r.greenSince = t;
    } else if (t - *r.greenSince >= greenAfter) {
        next = ResourceLevel::green;
    }
    if (next == r.level) co_return;

    r.level = next;
    r.greenSince.reset();
    // Converting infinity or NaN to an integer is undefined, so such a value is logged as 0.
    const double freeWhole = std::isfinite(free) ? std::trunc(free) : 0;
    const std::string line =
        "Ressourcen " + std::string(toString(next)) + ": " + std::to_string(static_cast<long long>(freeWhole)) +
        " MB frei, " + std::to_string(static_cast<long long>(used)) + " % belegt (gelb ab " +
        std::to_string(s.resourceYellowPercent) + " %, rot ab " + std::to_string(s.resourceRedPercent) + " % belegt)";
    note(next == ResourceLevel::green ? LogLevel::info : LogLevel::warning, line);
    emit(PipelineEvent::ResourceLevel{next});
    if (next != ResourceLevel::red) co_return;
    co_await stopAllLanes();
    note(LogLevel::warning, "Ressourcen rot: Audio-Ströme gestoppt, nur Text");
}

} // namespace kelvane
