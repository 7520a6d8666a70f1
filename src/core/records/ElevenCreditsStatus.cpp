/*
 * Converts the credit status to and from JSON through one table that both directions use. Reading
 * assembles a complete record first and then assigns it, so no old member values remain in the
 * target.
 */
#include "core/records/ElevenCreditsStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A new member of the struct needs an entry here too. Without one it still takes part in the
// defaulted comparison but is neither written nor read, so its value is lost in a round trip.
constexpr auto elevenCreditsStatusFields = std::tuple{
    json::field("known", &ElevenCreditsStatus::known),
    json::field("used", &ElevenCreditsStatus::used),
    json::field("limit", &ElevenCreditsStatus::limit),
    json::field("left", &ElevenCreditsStatus::left),
    json::field("resetUnix", &ElevenCreditsStatus::resetUnix),
    json::field("tier", &ElevenCreditsStatus::tier),
    json::field("fetchedAt", &ElevenCreditsStatus::fetchedAt),
    json::field("error", &ElevenCreditsStatus::error),
    json::field("paidLanguages", &ElevenCreditsStatus::paidLanguages),
    json::field("paidCodes", &ElevenCreditsStatus::paidCodes),
    json::field("creditsPerMinute", &ElevenCreditsStatus::creditsPerMinute),
    json::field("usdPerMinute", &ElevenCreditsStatus::usdPerMinute),
    json::field("rateSource", &ElevenCreditsStatus::rateSource),
    json::field("measuredMinutes", &ElevenCreditsStatus::measuredMinutes),
    json::field("minutesLeft", &ElevenCreditsStatus::minutesLeft),
    json::field("perLanguageCreditsPerMinute", &ElevenCreditsStatus::perLanguageCreditsPerMinute),
    json::field("minutesLeftPerLanguage", &ElevenCreditsStatus::minutesLeftPerLanguage),
    json::field("creditsPerCharacter", &ElevenCreditsStatus::creditsPerCharacter),
    json::field("calibrated", &ElevenCreditsStatus::calibrated),
    json::field("calibrationCharacters", &ElevenCreditsStatus::calibrationCharacters),
    json::field("usdPerCredit", &ElevenCreditsStatus::usdPerCredit),
    json::field("priceAsOf", &ElevenCreditsStatus::priceAsOf),
    json::field("priceSource", &ElevenCreditsStatus::priceSource),
};

} // namespace

void to_json(JSON& j, const ElevenCreditsStatus& v) { json::putFields(j, v, elevenCreditsStatusFields); }
// The assignment comes after the reading, so an exception thrown while reading leaves `v` as it
// was.
void from_json(const JSON& j, ElevenCreditsStatus& v) { v = json::readFields(j, elevenCreditsStatusFields); }

} // namespace kelvane
