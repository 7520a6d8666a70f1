#include "server/api/AssistantMonitor.hpp"

#include <algorithm>

#include "core/util/JSON.hpp"

namespace kelvane {

void AssistantMonitor::runningOrderReported(std::int64_t eintraege, std::vector<std::string> warnungen, double now)
{
    std::lock_guard lock(mutex);
    runningOrderAt = now;
    runningOrderEntries = eintraege;
    runningOrderWarnings = std::move(warnungen);
    ++version;
}

void AssistantMonitor::shownReported(std::string id, std::optional<std::string> teil, std::optional<double> t,
                                     double now)
{
    std::lock_guard lock(mutex);
    gezeigt = Shown{std::move(id), std::move(teil), now, t};
    ++shownCount;
    ++version;
}

JSON AssistantMonitor::statusObject() const
{
    std::lock_guard lock(mutex);
    std::vector<const Connection*> sorted;
    for (const auto& [n, v] : verbindungen) sorted.push_back(&v);
    // Numbers rise with the connect time, so ties keep the order of connecting.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Connection* a, const Connection* b) { return a->seit < b->seit; });
    JSON list = JSON::array();
    std::int64_t withToken = 0;
    std::optional<double> seit;
    for (const auto* v : sorted) {
        list.push_back(
            JSON{{"art", v->art}, {"rolle", std::string(toString(v->role))}, {"token", v->token}, {"seit", v->seit}});
        if (v->token) {
            ++withToken;
            if (!seit) seit = v->seit;
        }
    }
    JSON out{{"verbindungen", std::move(list)},
             {"mitToken", withToken},
             {"seit", seit ? JSON(*seit) : JSON(nullptr)},
             {"gezeigtAnzahl", shownCount}};
    if (runningOrderAt)
        out["ablaufEmpfangen"] =
            JSON{{"t", *runningOrderAt}, {"eintraege", runningOrderEntries}, {"warnungen", runningOrderWarnings}};
    if (gezeigt)
        out["letzteGezeigt"] = JSON{{"id", gezeigt->id},
                                    {"teil", gezeigt->teil ? JSON(*gezeigt->teil) : JSON(nullptr)},
                                    {"t", gezeigt->at},
                                    {"assistantT", gezeigt->t ? JSON(*gezeigt->t) : JSON(nullptr)}};
    return out;
}

} // namespace kelvane
