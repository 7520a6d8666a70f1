#pragma once

// JSON that the server writes itself, through the one writer of APIFormat (sorted keys,
// unescaped slashes, whole doubles as integers), records encoded with their own to_json
// (dates as seconds since 1970). Writing never throws: ill-formed UTF-8 in a
// text is written as U+FFFD, and a value that cannot be written (a number that is not finite)
// becomes "{}".

#include <string>

#include "core/util/JSON.hpp"

namespace kelvane {

// The text of `value`, or "{}" when it cannot be written.
std::string jsonText(const JSON& value) noexcept;

// True when every number inside is finite (nlohmann would write NaN as null).
bool allFinite(const JSON& value);

// The record encoded as an object, or an empty object when it cannot be encoded.
template <class T> JSON encodedObject(const T& value)
{
    try {
        JSON encoded = json::encode(value);
        if (encoded.is_object() && allFinite(encoded)) return encoded;
    } catch (const EncodeError&) {
        // An unencodable record gives the empty object, as promised above.
    } catch (const JSON::exception&) {
        // As for an encode failure: the empty object.
    }
    return JSON::object();
}

// The record's object with the extra keys set (an extra key replaces one of the record).
template <class T> std::string jsonObjectString(const T& value, const JSON& adding)
{
    JSON object = encodedObject(value);
    if (adding.is_object())
        for (const auto& [key, v] : adding.items()) object[key] = v;
    return jsonText(object);
}

// Rounded to the nearest 0.001 / 0.0001, halves away from zero.
double roundTo3(double value);
double roundTo4(double value);

// Short version, "-", build number: "0.1.0-57".
const std::string& appVersion();
// The same from given parts; "dev" and "0" stand in for missing ones.
std::string appVersionFrom(const char* shortVersion, const char* buildNumber);

} // namespace kelvane
