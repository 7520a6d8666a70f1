/*
 * Reads the answer to a subscription request into a small JSON object and passes the key lookup on
 * to the shared ServiceKeys. Failures come back as an object with an "error" member, so a caller
 * tells the two outcomes apart by that member.
 */
#include "core/secrets/ElevenLabsAccount.hpp"

#include <cmath>
#include <limits>

#include "core/secrets/ServiceKeys.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// An integer member unchanged, a floating-point one truncated toward zero, anything else 0.
std::int64_t integerMember(const JSON& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end()) return 0;
    // Integers skip the detour through double, which would lose precision above 2^53.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double value = std::trunc(it->get<double>());
        // The range check must precede the cast, because converting a double that int64 cannot
        // hold is undefined. 9.2e18 lies just below 2^63 (about 9.223e18): 1e19 gives 0, while
        // 12.9 gives 12.
        if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return 0;
        return static_cast<std::int64_t>(value);
    }
    return 0;
}

} // namespace

std::optional<std::string> ElevenLabsAccount::keychainAPIKey()
{
    return ServiceKeys::shared().keychainAPIKey(ServiceKeys::Kind::elevenlabs);
}

JSON ElevenLabsAccount::parseAccount(std::string_view body, int status)
{
    if (status == 200) {
        JSON json = JSON::parse(body, nullptr, false);
        // With exceptions off, a parse failure yields a discarded value, which is no object
        // either, so broken JSON ends here too.
        if (!json.is_object()) return JSON{{"error", "HTTP 200"}};
        auto tier = json.find("tier");
        return JSON{
            {"used", integerMember(json, "character_count")},
            {"limit", integerMember(json, "character_limit")},
            {"resetUnix", integerMember(json, "next_character_count_reset_unix")},
            {"tier", tier != json.end() && tier->is_string() ? tier->get<std::string>() : std::string()},
        };
    }
    if (status == 401 || status == 403) return JSON{{"error", std::string(notReadableHint)}};
    if (status == 429) return JSON{{"error", "zu viele Anfragen, später erneut"}};
    return JSON{{"error", "HTTP " + std::to_string(status)}};
}

} // namespace kelvane
