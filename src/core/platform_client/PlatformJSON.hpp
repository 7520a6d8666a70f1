#pragma once

// How the platform's JSON is read and written. Incoming messages are read key by key, each
// value by one reading; a value of the wrong kind counts as missing, so one odd field never
// loses a message. Outgoing messages are compact, with keys sorted at every level and "/"
// written escaped, the bytes the platform compares against.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane::platform {

// The value under `key` when `object` is an object holding it and it is not null.
const JSON* member(const JSON& object, std::string_view key);

// A JSON string.
std::optional<std::string> text(const JSON& object, std::string_view key);
// A number with a whole value; a fraction counts as missing.
std::optional<std::int64_t> ganzzahl(const JSON& object, std::string_view key);
// Any number cut toward zero; true and false count as 1 and 0.
std::optional<std::int64_t> integer(const JSON& object, std::string_view key);
std::optional<std::int64_t> integer(const JSON& value);
// Any number as a double.
std::optional<double> number(const JSON& object, std::string_view key);
std::optional<bool> flag(const JSON& object, std::string_view key);
const JSON* objectField(const JSON& object, std::string_view key);
// Arrays all of whose elements are objects, respectively strings; one element of another kind
// makes the whole list missing.
const JSON* objectList(const JSON& object, std::string_view key);
std::optional<std::vector<std::string>> textList(const JSON& object, std::string_view key);
// An ISO 8601 internet date-time with a time-zone designator, with or without fractional
// seconds, as seconds since 1970.
std::optional<double> datum(std::string_view text);
std::optional<double> datum(const JSON& object, std::string_view key);

// Parses strictly; nothing for bytes that are not JSON.
std::optional<JSON> parse(std::string_view bytes);

// The platform's writing: compact, keys sorted, "/" escaped, whole doubles without a point.
std::string write(const JSON& value);

} // namespace kelvane::platform
