/*
 * Writes the credits status as a JSON object and reads it back under the same keys, so a key
 * renamed in one function must be renamed in the other.
 */
#include "core/voice/ElevenCreditsStatus.hpp"

namespace kelvane {

// nlohmann::json finds this pair by argument-dependent lookup, so both functions have to stay in
// the namespace of the struct.
void to_json(Json& j, const ElevenCreditsStatus& v)
{
    // Whatever j held before is dropped, so no stale key can survive.
    j = Json::object();
    json::put(j, "known", v.known);
    json::put(j, "used", v.used);
    json::put(j, "limit", v.limit);
    json::put(j, "left", v.left);
    json::put(j, "resetUnix", v.resetUnix);
    json::put(j, "tier", v.tier);
    json::put(j, "fetchedAt", v.fetchedAt);
    json::put(j, "error", v.error);
    json::put(j, "paidLanguages", v.paidLanguages);
    json::put(j, "paidCodes", v.paidCodes);
    json::put(j, "creditsPerMinute", v.creditsPerMinute);
    json::put(j, "usdPerMinute", v.usdPerMinute);
    json::put(j, "rateSource", v.rateSource);
    json::put(j, "measuredMinutes", v.measuredMinutes);
    json::put(j, "minutesLeft", v.minutesLeft);
    json::put(j, "perLanguageCreditsPerMinute", v.perLanguageCreditsPerMinute);
    json::put(j, "minutesLeftPerLanguage", v.minutesLeftPerLanguage);
    json::put(j, "creditsPerCharacter", v.creditsPerCharacter);
    json::put(j, "calibrated", v.calibrated);
    json::put(j, "calibrationCharacters", v.calibrationCharacters);
    json::put(j, "usdPerCredit", v.usdPerCredit);
    json::put(j, "priceAsOf", v.priceAsOf);
    json::put(j, "priceSource", v.priceSource);
}

// The fields read with json::optional are those ElevenCreditMeter::snapshot can leave unset; the
// rest it fills or leaves at the struct's default.
void from_json(const Json& j, ElevenCreditsStatus& v)
{
    v.known = json::require<bool>(j, "known");
    v.used = json::require<std::int64_t>(j, "used");
    v.limit = json::require<std::int64_t>(j, "limit");
    v.left = json::require<std::int64_t>(j, "left");
    v.resetUnix = json::require<std::int64_t>(j, "resetUnix");
    v.tier = json::require<std::string>(j, "tier");
    v.fetchedAt = json::require<double>(j, "fetchedAt");
    v.error = json::optional<std::string>(j, "error");
    v.paidLanguages = json::require<std::int64_t>(j, "paidLanguages");
    v.paidCodes = json::require<std::vector<std::string>>(j, "paidCodes");
    // This and the next field stay empty while no language is paid for, because snapshot returns
    // before it works out a rate.
    v.creditsPerMinute = json::optional<double>(j, "creditsPerMinute");
    v.usdPerMinute = json::optional<double>(j, "usdPerMinute");
    v.rateSource = json::require<std::string>(j, "rateSource");
    // Set once the account samples span at least two minutes.
    v.measuredMinutes = json::optional<double>(j, "measuredMinutes");
    v.minutesLeft = json::optional<double>(j, "minutesLeft");
    // Required, unlike the total rate: snapshot falls back to an assumed speaking speed when
    // nothing was measured.
    v.perLanguageCreditsPerMinute = json::require<double>(j, "perLanguageCreditsPerMinute");
    v.minutesLeftPerLanguage = json::optional<double>(j, "minutesLeftPerLanguage");
    v.creditsPerCharacter = json::require<double>(j, "creditsPerCharacter");
    v.calibrated = json::require<bool>(j, "calibrated");
    v.calibrationCharacters = json::require<std::int64_t>(j, "calibrationCharacters");
    v.usdPerCredit = json::require<double>(j, "usdPerCredit");
    v.priceAsOf = json::require<std::string>(j, "priceAsOf");
    v.priceSource = json::require<std::string>(j, "priceSource");
}

} // namespace kelvane
