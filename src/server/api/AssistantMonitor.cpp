/*
 * Records what outside API clients report and renders it, together with their open connections, as
 * one status object. Each report replaces the previous one under the mutex and raises version, so
 * a reader can tell from the number alone that something changed.
 */
#include "server/api/AssistantMonitor.hpp"

#include <algorithm>

#include "core/util/JSON.hpp"

namespace kelvane {

void AssistantMonitor::runningOrderReported(std::int64_t entries, std::vector<std::string> warnings, double now)
{
    std::lock_guard lock(mutex);
    runningOrderAt = now;
    runningOrderEntries = entries;
    runningOrderWarnings = std::move(warnings);
    ++version;
}

void AssistantMonitor::shownReported(std::string id, std::optional<std::string> part, std::optional<double> t,
                                     double now)
{
    std::lock_guard lock(mutex);
    // Both times are kept: now is when the server received the report, t is what the client gave.
    lastShown = Shown{std::move(id), std::move(part), now, t};
    ++shownCount;
    ++version;
}

JSON AssistantMonitor::statusObject() const
{
    std::lock_guard lock(mutex);
    // Pointers into the map, valid because the lock is held until the function returns.
    std::vector<const Connection*> sorted;
    for (const auto& [n, v] : connections) sorted.push_back(&v);
    // Numbers rise with the connect time, so ties keep the order of connecting.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Connection* a, const Connection* b) { return a->since < b->since; });
    JSON list = JSON::array();
    std::int64_t withToken = 0;
    std::optional<double> since;
    for (const auto* v : sorted) {
        list.push_back(
            JSON{{"art", v->art}, {"rolle", std::string(toString(v->role))}, {"token", v->token}, {"seit", v->since}});
        if (v->token) {
            ++withToken;
            // The list is sorted, so the first token found is the earliest. Connections since 10
            // without a token and since 20 and 30 with one give "mitToken" 2 and "seit" 20.
            if (!since) since = v->since;
        }
    }
    JSON out{{"verbindungen", std::move(list)},
             {"mitToken", withToken},
             {"seit", since ? JSON(*since) : JSON(nullptr)},
             {"gezeigtAnzahl", shownCount}};
    if (runningOrderAt)
        out["ablaufEmpfangen"] =
            JSON{{"t", *runningOrderAt}, {"eintraege", runningOrderEntries}, {"warnungen", runningOrderWarnings}};
    if (lastShown)
        out["letzteGezeigt"] = JSON{{"id", lastShown->id},
                                    {"teil", lastShown->part ? JSON(*lastShown->part) : JSON(nullptr)},
                                    {"t", lastShown->at},
                                    {"assistantT", lastShown->t ? JSON(*lastShown->t) : JSON(nullptr)}};
    return out;
}

} // namespace kelvane
