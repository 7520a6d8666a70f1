/*
 * Turns what the visitors' and admin pages report into reader counts, heartbeat times and running
 * voice lanes. The counts live in the host's map; this class itself keeps only the recent
 * sign-offs of admin pages. A heartbeat passes a row of checks, is noted with the host's time and
 * starts the lane if none is running, while a sign-off removes the page and lets the host release
 * the lane. Everything touches shared state without a lock, so each method must enter the strand
 * before its first use of host_.
 */
#include "engine/audience/SessionAudience.hpp"

#include <algorithm>
#include <utility>

#include "core/records/Language.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace {

// In seconds. The memory must be at least as long as the block, or a sign-off would be forgotten
// while it should still hold back heartbeats.
constexpr double signOffBlock = 3.0;
constexpr double signOffMemory = 10.0;

// Language codes and client ids come from visitors' connections.
bool usableCode(const std::string& code) { return !code.empty() && code.size() <= 35; }

} // namespace

SessionAudience::SessionAudience(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

// The flag is ignored, so both kinds of connection count alike. The strings come by value because
// the coroutine can outlive the caller's arguments.
SessionAudience::Task<void> SessionAudience::clientConnected(std::string language, bool)
{
    KELVANE_ENTER_STRAND(executor_, clientConnected(std::move(language), false));
    // Only offered languages are counted, so visitors cannot grow the maps with made-up codes.
    auto known = Language::byCode(language, host_.settings().languages);
    if (!usableCode(language) || !known || !known->offered) co_return;
    auto& readers = host_.audience()[language].readers;
    readers = readers.value_or(0) + 1;
    // Only the step from nobody to one reader changes which languages are wanted; from 1 to 2
    // nothing is recomputed.
    if (*readers == 1) co_await host_.updateActiveLanguages();
}

SessionAudience::Task<void> SessionAudience::clientDisconnected(std::string language, bool)
{
    KELVANE_ENTER_STRAND(executor_, clientDisconnected(std::move(language), false));
    // The rule of clientConnected: a visitor who was never counted is never taken off.
    auto known = Language::byCode(language, host_.settings().languages);
    if (!usableCode(language) || !known || !known->offered) co_return;
    auto& audience = host_.audience();
    auto it = audience.find(language);
    if (it == audience.end() || !it->second.readers) {
        // try_emplace keeps an existing entry, so heartbeats already noted for the language
        // survive when only the reader count was unset.
        it = audience.try_emplace(language).first;
        it->second.readers = 0;
    }
    int& readers = *it->second.readers;
    // Never goes below zero: a surplus disconnect at 0 gives max(-1, 0) = 0 and merely has the
    // active languages worked out again.
    readers = std::max(readers - 1, 0);
    if (readers == 0) co_await host_.updateActiveLanguages();
}

// Rejected heartbeats are dropped silently, and the checks come before the map access because
// operator[] would create an entry for any code.
SessionAudience::Task<void> SessionAudience::audioHeartbeat(std::string language, std::string client)
{
    KELVANE_ENTER_STRAND(executor_, audioHeartbeat(std::move(language), std::move(client)));
    if (!host_.live()) co_return;
    // Red resources take the voices off; a player still polling must not keep its language wanted.
    if (host_.resourcesRed()) co_return;
    if (!Language::byCode(language, host_.settings().languages)) co_return;
    if (!host_.voiceable(language)) co_return;
    if (client.empty() || client.size() > clientIDLimit) co_return;
    auto& audience = host_.audience()[language];
    auto& clients = audience.heartbeats;
    // The limit stops new ids only. With 2000 clients noted, a known one still refreshes its time
    // while the next new one is turned away.
    if (!clients.contains(client) && clients.size() >= clientsPerLanguageLimit) co_return;
    const double t = host_.now();
    clients[client] = t;
    audience.lastHeartbeatAt = t;
    // Pruning follows the new time, so this client is among those the listeners are recounted
    // from.
    host_.pruneHeartbeats(language);
    if (!host_.laneRunning(language)) {
        co_await host_.startLane(language);
        co_await host_.updateActiveLanguages();
    }
}

// Works like audioHeartbeat but on the separate admin fields, so a page listening in does not
// enter the visitors' heartbeats.
SessionAudience::Task<void> SessionAudience::adminAudioHeartbeat(std::string language, std::string client)
{
    KELVANE_ENTER_STRAND(executor_, adminAudioHeartbeat(std::move(language), std::move(client)));
    if (!host_.live()) co_return;
    if (!Language::byCode(language, host_.settings().languages)) co_return;
    if (!host_.voiceable(language)) co_return;
    if (host_.resourcesRed()) co_return;
    if (client.empty() || client.size() > clientIDLimit) co_return;
    const double t = host_.now();
    // A heartbeat still under way when the page signs off would start the voice again. After a
    // sign-off at 100.0 one at 102.9 is dropped and one at 103.0 counts.
    if (auto off = adminSignedOffAt_.find(language + "|" + client);
        off != adminSignedOffAt_.end() && t - off->second < signOffBlock)
        co_return;
    auto& audience = host_.audience()[language];
    auto& clients = audience.adminHeartbeats;
    if (!clients.contains(client) && clients.size() >= clientsPerLanguageLimit) co_return;
    clients[client] = t;
    audience.lastAdminHeartbeatAt = t;
    if (!host_.laneRunning(language)) {
        co_await host_.startLane(language);
        co_await host_.updateActiveLanguages();
    }
}

SessionAudience::Task<void> SessionAudience::adminAudioSignOff(std::string language, std::string client)
{
    KELVANE_ENTER_STRAND(executor_, adminAudioSignOff(std::move(language), std::move(client)));
    auto& audience = host_.audience();
    // Looks up with find so that signing off from an unknown language creates no entry.
    if (auto it = audience.find(language); it != audience.end()) it->second.adminHeartbeats.erase(client);
    const double t = host_.now();
    // Old sign-offs are swept only here, when another page signs off; there is no timer for it.
    std::erase_if(adminSignedOffAt_, [&](const auto& entry) { return t - entry.second >= signOffMemory; });
    // Only known languages are remembered, so made-up codes cannot grow the map.
    if (Language::byCode(language, host_.settings().languages) && !client.empty() && client.size() <= clientIDLimit)
        adminSignedOffAt_[language + "|" + client] = t;
    // With neither a running lane nor text kept for listening, there is nothing to release.
    if (!host_.laneRunning(language) && !host_.textForListeningOnly(language)) co_return;
    // The sign-off time replaces that of the last heartbeat and must be set before the release
    // check that follows.
    host_.audience()[language].lastAdminHeartbeatAt = t;
    co_await host_.releaseLaneIfUnheard(language);
}

SessionAudience::Task<void> SessionAudience::setAdminInputMeter(std::string client, bool on)
{
    KELVANE_ENTER_STRAND(executor_, setAdminInputMeter(std::move(client), on));
    if (client.empty() || client.size() > clientIDLimit) co_return;
    // The prefix keeps page ids apart from the host's other holders: client 7 holds the meter as
    // "admin-7".
    host_.setInputMeterHold("admin-" + client, on);
}

SessionAudience::Task<void> SessionAudience::setOutputMetering(bool on)
{
    KELVANE_ENTER_STRAND(executor_, setOutputMetering(on));
    // Counts pages instead of switching, so every on needs its matching off.
    host_.countMeterClient(on);
}

} // namespace kelvane
