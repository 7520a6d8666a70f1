/*
 * Converts the look-ahead's status to and from JSON, one key per member under the member's own
 * name. Both directions list the same keys, so a new member needs a line in each. The first keys
 * describe the look-ahead itself, those starting with "regie" the director, and the last three the
 * pause switch.
 */
#include "core/cues/LookaheadStatus.hpp"

namespace kelvane {

// Starts from a new object, so nothing that j held before remains in the result.
void to_json(Json& j, const LookaheadStatus& v)
{
    j = Json::object();
    json::put(j, "enabled", v.enabled);
    json::put(j, "model", v.model);
    json::put(j, "ablauf", v.ablauf);
    json::put(j, "verse", v.verse);
    json::put(j, "namen", v.namen);
    json::put(j, "active", v.active);
    json::put(j, "available", v.available);
    json::put(j, "calls", v.calls);
    json::put(j, "errors", v.errors);
    json::put(j, "usd", v.usd);
    // Whole milliseconds, unlike LookaheadAnswer::latency, which is in seconds.
    json::put(j, "avgLatencyMs", v.avgLatencyMs);
    json::put(j, "estimateUSD", v.estimateUSD);
    json::put(j, "estimateCalls", v.estimateCalls);
    json::put(j, "promptTokens", v.promptTokens);
    json::put(j, "cues", v.cues);
    json::put(j, "lastCue", v.lastCue);
    json::put(j, "regie", v.regie);
    json::put(j, "regieModel", v.regieModel);
    json::put(j, "regieEffort", v.regieEffort);
    json::put(j, "regieCalls", v.regieCalls);
    json::put(j, "regieErrors", v.regieErrors);
    // Counted apart from regieErrors; the look-ahead's own figures have no such key.
    json::put(j, "regieTruncated", v.regieTruncated);
    json::put(j, "regieUSD", v.regieUSD);
    json::put(j, "regieAvgLatencyMs", v.regieAvgLatencyMs);
    json::put(j, "regieEstimateUSD", v.regieEstimateUSD);
    json::put(j, "pausiert", v.pausiert);
    json::put(j, "pausiertSeit", v.pausiertSeit);
    json::put(j, "pausiertVon", v.pausiertVon);
}

// Unlike LookaheadSettings, this reading has no defaults to fall back on: a key is either required
// or read as an optional. Members are assigned one by one, so if a read throws, v keeps the values
// set up to that point; decode into a fresh object when the old status must survive a failure.
void from_json(const Json& j, LookaheadStatus& v)
{
    v.enabled = json::require<bool>(j, "enabled");
    v.model = json::require<std::string>(j, "model");
    v.ablauf = json::require<std::int64_t>(j, "ablauf");
    v.verse = json::require<std::int64_t>(j, "verse");
    v.namen = json::require<std::int64_t>(j, "namen");
    v.active = json::require<bool>(j, "active");
    v.available = json::require<bool>(j, "available");
    v.calls = json::require<std::int64_t>(j, "calls");
    v.errors = json::require<std::int64_t>(j, "errors");
    v.usd = json::require<double>(j, "usd");
    // An optional because an average can be absent, which is different from 0 ms.
    v.avgLatencyMs = json::optional<std::int64_t>(j, "avgLatencyMs");
    v.estimateUSD = json::require<double>(j, "estimateUSD");
    v.estimateCalls = json::require<std::int64_t>(j, "estimateCalls");
    v.promptTokens = json::require<std::int64_t>(j, "promptTokens");
    v.cues = json::require<std::int64_t>(j, "cues");
    // Decodes a whole nested Cue, so a change to the JSON form of Cue also changes what this
    // status can read.
    v.lastCue = json::optional<Cue>(j, "lastCue");
    v.regie = json::require<bool>(j, "regie");
    v.regieModel = json::require<std::string>(j, "regieModel");
    v.regieEffort = json::require<std::string>(j, "regieEffort");
    v.regieCalls = json::require<std::int64_t>(j, "regieCalls");
    v.regieErrors = json::require<std::int64_t>(j, "regieErrors");
    v.regieTruncated = json::require<std::int64_t>(j, "regieTruncated");
    v.regieUSD = json::require<double>(j, "regieUSD");
    v.regieAvgLatencyMs = json::optional<std::int64_t>(j, "regieAvgLatencyMs");
    v.regieEstimateUSD = json::require<double>(j, "regieEstimateUSD");
    // The switch itself is required, while its time and its originator below are optional, so
    // readers have to decide by pausiert and not by whether pausiertSeit is present.
    v.pausiert = json::require<bool>(j, "pausiert");
    v.pausiertSeit = json::optional<double>(j, "pausiertSeit");
    v.pausiertVon = json::optional<std::string>(j, "pausiertVon");
}

} // namespace kelvane
