/*
 * Turns JSON values into text with "{}" as the fallback, rounds numbers and builds the version
 * text. jsonText has allFinite walk the value first, because the writer would turn NaN into null.
 */
#include "server/format/ServerJSON.hpp"

#include <cmath>

#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

bool allFinite(const JSON& value)
{
    switch (value.type()) {
    case JSON::value_t::number_float: return std::isfinite(value.get<double>());
    case JSON::value_t::array:
    case JSON::value_t::object:
        for (const auto& item : value)
            if (!allFinite(item)) return false;
        return true;
    default: return true;
    }
}

std::string jsonText(const JSON& value) noexcept
{
    try {
        // One such number at any depth gives up the whole text, not just its member.
        if (!allFinite(value)) return "{}";
        return APIFormat::text(value);
    } catch (const std::exception&) {
        // No memory: the message still goes out, empty.
        return "{}";
    }
}

// 0.0625 becomes 62.5, rounds to 63 and gives 0.063.
double roundTo3(double value) { return std::round(value * 1000.0) / 1000.0; }
double roundTo4(double value) { return std::round(value * 10000.0) / 10000.0; }

std::string appVersionFrom(const char* shortVersion, const char* buildNumber)
{
    // Null and empty count alike; both parts missing give "dev-0".
    std::string s = shortVersion && *shortVersion ? shortVersion : "dev";
    std::string b = buildNumber && *buildNumber ? buildNumber : "0";
    return s + "-" + b;
}

const std::string& appVersion()
{
#ifndef KELVANE_SHORT_VERSION
#define KELVANE_SHORT_VERSION ""
#endif
#ifndef KELVANE_BUILD_NUMBER
#define KELVANE_BUILD_NUMBER ""
#endif
    // Built on the first call; the returned reference stays valid afterwards.
    static const std::string version = appVersionFrom(KELVANE_SHORT_VERSION, KELVANE_BUILD_NUMBER);
    return version;
}

} // namespace kelvane
