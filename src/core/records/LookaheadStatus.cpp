/*
 * Translates the look-ahead and director status to and from JSON. Both directions walk the same
 * table, which pairs each key with a member, so a key cannot differ between writing and reading.
 */
#include "core/records/LookaheadStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Several keys differ from their members: "ablauf" is runningOrder, "namen" is names, the "regie"
// keys fill the cueDirector members and the "pausiert" keys the pause members, with "pausiertVon"
// going to pausedFrom. Renaming a member leaves the JSON as it is, while changing a string here
// changes what readers of the JSON see.
constexpr auto lookaheadStatusFields = std::tuple{
    json::field("enabled", &LookaheadStatus::enabled),
    json::field("model", &LookaheadStatus::model),
    json::field("ablauf", &LookaheadStatus::runningOrder),
    json::field("verse", &LookaheadStatus::verse),
    json::field("namen", &LookaheadStatus::names),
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
    json::field("regie", &LookaheadStatus::cueDirector),
    json::field("regieModel", &LookaheadStatus::cueDirectorModel),
    json::field("regieEffort", &LookaheadStatus::cueDirectorEffort),
    json::field("regieCalls", &LookaheadStatus::cueDirectorCalls),
    json::field("regieErrors", &LookaheadStatus::cueDirectorErrors),
    json::field("regieTruncated", &LookaheadStatus::cueDirectorTruncated),
    json::field("regieUSD", &LookaheadStatus::cueDirectorUSD),
    json::field("regieAvgLatencyMs", &LookaheadStatus::cueDirectorAvgLatencyMs),
    json::field("regieEstimateUSD", &LookaheadStatus::cueDirectorEstimateUSD),
    json::field("pausiert", &LookaheadStatus::paused),
    json::field("pausiertSeit", &LookaheadStatus::pausedSince),
    json::field("pausiertVon", &LookaheadStatus::pausedFrom),
};

} // namespace

void to_json(JSON& j, const LookaheadStatus& v) { json::putFields(j, v, lookaheadStatusFields); }
// Replaces the whole record, so nothing of the old v is merged in; if reading throws, the
// assignment does not happen and v keeps its old value.
void from_json(const JSON& j, LookaheadStatus& v) { v = json::readFields(j, lookaheadStatusFields); }

} // namespace kelvane
