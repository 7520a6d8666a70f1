#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/ElevenPricing.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Cloud-voice credits left, how fast the service uses them and what a minute costs.
// A default-constructed record is the state before any account reading.
struct ElevenCreditsStatus {
    // An account reading exists.
    bool known = false;
    std::int64_t used = 0;
    std::int64_t limit = 0;
    std::int64_t left = 0;
    // Start of the next billing period, seconds since 1970.
    std::int64_t resetUnix = 0;
    std::string tier;
    // Time of the reading, seconds since 1970.
    double fetchedAt = 0;
    std::optional<std::string> error;
    std::int64_t paidLanguages = 0;
    // Ascending.
    std::vector<std::string> paidCodes;
    std::optional<double> creditsPerMinute;
    std::optional<double> usdPerMinute;
    // "measured", "app" or "estimate"; empty without paid languages.
    std::string rateSource;
    std::optional<double> measuredMinutes;
    std::optional<double> minutesLeft;
    double perLanguageCreditsPerMinute = 0;
    std::optional<double> minutesLeftPerLanguage;
    double creditsPerCharacter = 1.0;
    bool calibrated = false;
    std::int64_t calibrationCharacters = 0;
    double usdPerCredit = ElevenPricing::standardUSDJeCredit;
    std::string priceAsOf = std::string(ElevenPricing::pricesAsOf);
    std::string priceSource = ElevenPricing::source({}, std::nullopt);

    bool operator==(const ElevenCreditsStatus&) const = default;
};

void to_json(JSON& j, const ElevenCreditsStatus& v);
void from_json(const JSON& j, ElevenCreditsStatus& v);

} // namespace kelvane
