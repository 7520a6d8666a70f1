#include "core/records/LookaheadStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto lookaheadStatusFields = std::tuple{
    json::field("enabled", &LookaheadStatus::enabled),
    json::field("model", &LookaheadStatus::model),
    json::field("ablauf", &LookaheadStatus::ablauf),
    json::field("verse", &LookaheadStatus::verse),
    json::field("namen", &LookaheadStatus::namen),
    json::field("active", &LookaheadStatus::active),
    json::field("available", &LookaheadStatus::available),
    json::field("calls", &LookaheadStatus::calls),
    json::field("errors", &LookaheadStatus::errors),
    json::field("usd", &LookaheadStatus::usd),
    json::field("avgLatencyMs", &LookaheadStatus::avgLatencyMs),
    json::field("estimateUSD", &LookaheadStatus::estimateUSD),
    json::field("estimateCalls", &LookaheadStatus::estimateCalls),
    json::field("promptTokens", &LookaheadStatus::promptTokens),
    json::field("cues", &LookaheadStatus::cues),
    json::field("lastCue", &LookaheadStatus::lastCue),
    json::field("regie", &LookaheadStatus::regie),
    json::field("regieModel", &LookaheadStatus::regieModel),
    json::field("regieEffort", &LookaheadStatus::regieEffort),
    json::field("regieCalls", &LookaheadStatus::regieCalls),
    json::field("regieErrors", &LookaheadStatus::regieErrors),
    json::field("regieTruncated", &LookaheadStatus::regieTruncated),
    json::field("regieUSD", &LookaheadStatus::regieUSD),
    json::field("regieAvgLatencyMs", &LookaheadStatus::regieAvgLatencyMs),
    json::field("regieEstimateUSD", &LookaheadStatus::regieEstimateUSD),
    json::field("pausiert", &LookaheadStatus::pausiert),
    json::field("pausiertSeit", &LookaheadStatus::pausiertSeit),
    json::field("pausiertVon", &LookaheadStatus::pausiertVon),
};

} // namespace

void to_json(JSON& j, const LookaheadStatus& v) { json::putFields(j, v, lookaheadStatusFields); }
void from_json(const JSON& j, LookaheadStatus& v) { v = json::readFields(j, lookaheadStatusFields); }

} // namespace kelvane
