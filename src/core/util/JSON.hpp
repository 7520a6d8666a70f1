#pragma once

// Strict and tolerant JSON coding shared by every record.
//
// Rules the stored files and peers rely on:
//  - an absent optional writes no key (never null); null reads as absent;
//  - non-finite numbers are refused when encoding;
//  - integers are read only from exactly integral numbers, booleans only from booleans;
//  - a failure names the key path ("settings.guestNet.ranges[2]").

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A required key is missing or a value has the wrong type.
class DecodeError : public std::runtime_error {
public:
    DecodeError(std::string path, std::string problem);

    const std::string& path() const noexcept { return path_; }
    const std::string& problem() const noexcept { return problem_; }

    // Same error one level further out: "key" + "." + inner path.
    DecodeError within(std::string_view key) const;
    DecodeError withinIndex(std::size_t index) const;

private:
    std::string path_;
    std::string problem_;
};

// A value cannot be written (NaN or infinity).
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

template <class T> struct Codec;

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class T> struct IsContainer : std::false_type {};
template <class T> struct IsContainer<std::vector<T>> : std::true_type {};
template <class T> struct IsContainer<std::map<std::string, T>> : std::true_type {};

template <class T>
concept Record = std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, JSON> &&
                 !IsContainer<T>::value && !IsOptional<T>::value;

// Decodes a whole value strictly.
template <class T> T decode(const JSON& value) { return Codec<T>::decode(value); }

template <class T> JSON encode(const T& value) { return Codec<T>::encode(value); }

[[noreturn]] void typeMismatch(const JSON& value, std::string_view expected);
std::string_view typeName(const JSON& value);

// Key must be present (and not null) and of the right type.
template <class T> T require(const JSON& object, std::string_view key)
{
    if (!object.is_object()) typeMismatch(object, "object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw DecodeError(std::string(key), "fehlt");
    try {
        return Codec<T>::decode(*it);
    } catch (const DecodeError& e) {
        throw e.within(key);
    }
}

// Missing or null gives nullopt; a present value of the wrong type throws.
template <class T> std::optional<T> optional(const JSON& object, std::string_view key)
{
    if (!object.is_object()) typeMismatch(object, "object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return Codec<T>::decode(*it);
    } catch (const DecodeError& e) {
        throw e.within(key);
    }
}

// Missing or null gives the default; a present value of the wrong type throws.
template <class T> T valueOr(const JSON& object, std::string_view key, T fallback)
{
    auto v = optional<T>(object, key);
    return v ? std::move(*v) : std::move(fallback);
}

// Missing, null or unreadable gives the default (for records decoded tolerantly).
template <class T> T lenient(const JSON& object, std::string_view key, T fallback)
{
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    try {
        return Codec<T>::decode(*it);
    } catch (const DecodeError&) {
        return fallback;
    }
}

// Writes the key; an optional writes no key when empty.
template <class T> void put(JSON& object, std::string_view key, const T& value)
{
    if constexpr (IsOptional<T>::value) {
        if (value) object[std::string(key)] = Codec<typename T::value_type>::encode(*value);
    } else {
        object[std::string(key)] = Codec<T>::encode(value);
    }
}

// One key of a record's JSON form and the member that holds it. A table of fields (a
// std::tuple of them) both writes and reads a record, so each key is named once.
template <class R, class T> struct Field {
    std::string_view key;
    T R::* member;
    // Read strictly, but a missing or null key keeps the record's default instead of failing.
    bool keepsDefault = false;
};

template <class R, class T> constexpr Field<R, T> field(std::string_view key, T R::* member) { return {key, member}; }

template <class R, class T> constexpr Field<R, T> fieldOr(std::string_view key, T R::* member)
{
    return {key, member, true};
}

// The record as an object with every field of the table.
template <class R, class... T> void putFields(JSON& object, const R& record, const std::tuple<Field<R, T>...>& fields)
{
    object = JSON::object();
    std::apply([&](const auto&... f) { (put(object, f.key, record.*f.member), ...); }, fields);
}

// A record with listed defaults, decoded tolerantly: from the record's defaults, every key
// that is present and readable replaces its field (a missing, null or mistyped one keeps the
// default), then `clamp` (record -> record) brings the values into their ranges. Only a value
// that is no object at all fails.
template <class R, class... T, class Clamp = std::identity>
R readLenient(const JSON& object, const std::tuple<Field<R, T>...>& fields, Clamp clamp = {})
{
    if (!object.is_object()) typeMismatch(object, "object");
    R record{};
    std::apply(
        [&](const auto&... f) { ((record.*f.member = lenient(object, f.key, std::move(record.*f.member))), ...); },
        fields);
    return std::invoke(clamp, std::move(record));
}

// A record decoded strictly: a plain field's key must be present and of the right type, a
// `std::optional` field's or a `fieldOr` field's key may be missing or null (the latter keeps
// the record's default). A failure names the key path, as `require` does. Unknown keys are
// ignored.
template <class R, class T> void readField(const JSON& object, const Field<R, T>& f, R& record)
{
    if constexpr (IsOptional<T>::value)
        record.*f.member = optional<typename T::value_type>(object, f.key);
    else if (f.keepsDefault)
        record.*f.member = valueOr(object, f.key, std::move(record.*f.member));
    else
        record.*f.member = require<T>(object, f.key);
}

template <class R, class... T> R readFields(const JSON& object, const std::tuple<Field<R, T>...>& fields)
{
    if (!object.is_object()) typeMismatch(object, "object");
    R record{};
    std::apply([&](const auto&... f) { (readField(object, f, record), ...); }, fields);
    return record;
}

// The member of an object under `key`, or null when the value is no object or has no such key.
inline const JSON* member(const JSON& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline const JSON* member(const JSON* object, std::string_view key) { return object ? member(*object, key) : nullptr; }

// Text output of the stored files: sorted keys (nlohmann objects are ordered maps),
// slashes unescaped, UTF-8 as is. Pretty output uses two-space indentation.
std::string dump(const JSON& value);
std::string dumpPretty(const JSON& value);

// Parses text; a syntax error becomes a DecodeError with an empty path.
JSON parse(std::string_view text);

// Codecs of the basic types.

template <> struct Codec<bool> {
    static bool decode(const JSON& v)
    {
        if (!v.is_boolean()) typeMismatch(v, "boolean");
        return v.get<bool>();
    }
    static JSON encode(bool b) { return b; }
};

template <> struct Codec<std::string> {
    static std::string decode(const JSON& v)
    {
        if (!v.is_string()) typeMismatch(v, "string");
        return v.get<std::string>();
    }
    static JSON encode(const std::string& s) { return s; }
};

template <class F>
    requires std::is_floating_point_v<F>
struct Codec<F> {
    static F decode(const JSON& v)
    {
        if (!v.is_number()) typeMismatch(v, "number");
        return v.get<F>();
    }
    static JSON encode(F f)
    {
        if (!std::isfinite(f)) throw EncodeError("nicht endliche Zahl kann nicht geschrieben werden");
        return f;
    }
};

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> {
    static I decode(const JSON& v)
    {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) typeMismatch(v, "integer in range");
            return static_cast<I>(u);
        }
        if (v.is_number_integer()) {
            auto i = v.get<std::int64_t>();
            if (!inRange(i)) typeMismatch(v, "integer in range");
            return static_cast<I>(i);
        }
        if (v.is_number_float()) {
            double d = v.get<double>();
            // Only an exactly integral number is an integer; 2.0 is, 2.5 is not.
            if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
                typeMismatch(v, "integer");
            auto i = static_cast<std::int64_t>(d);
            if (!inRange(i)) typeMismatch(v, "integer in range");
            return static_cast<I>(i);
        }
        typeMismatch(v, "integer");
    }
    static JSON encode(I i) { return i; }

private:
    static bool inRange(std::int64_t i)
    {
        if constexpr (std::is_signed_v<I>) {
            return i >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
                   i <= static_cast<std::int64_t>(std::numeric_limits<I>::max());
        } else {
            return i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<I>::max();
        }
    }
};

template <class T> struct Codec<std::vector<T>> {
    static std::vector<T> decode(const JSON& v)
    {
        if (!v.is_array()) typeMismatch(v, "array");
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            try {
                out.push_back(Codec<T>::decode(v[i]));
            } catch (const DecodeError& e) {
                throw e.withinIndex(i);
            }
        }
        return out;
    }
    static JSON encode(const std::vector<T>& items)
    {
        JSON out = JSON::array();
        for (const auto& item : items) out.push_back(Codec<T>::encode(item));
        return out;
    }
};

template <class T> struct Codec<std::map<std::string, T>> {
    static std::map<std::string, T> decode(const JSON& v)
    {
        if (!v.is_object()) typeMismatch(v, "object");
        std::map<std::string, T> out;
        for (const auto& [key, item] : v.items()) {
            try {
                out.emplace(key, Codec<T>::decode(item));
            } catch (const DecodeError& e) {
                throw e.within(key);
            }
        }
        return out;
    }
    static JSON encode(const std::map<std::string, T>& items)
    {
        JSON out = JSON::object();
        for (const auto& [key, item] : items) out[key] = Codec<T>::encode(item);
        return out;
    }
};

template <> struct Codec<JSON> {
    static JSON decode(const JSON& v) { return v; }
    static JSON encode(const JSON& v) { return v; }
};

// Records: any type with ADL to_json/from_json (see kelvane's record headers).
template <Record T> struct Codec<T> {
    static T decode(const JSON& v)
    {
        T out{};
        from_json(v, out);
        return out;
    }
    static JSON encode(const T& value)
    {
        JSON out;
        to_json(out, value);
        return out;
    }
};

// Enumerations with text raw values: the EnumNames<E> table (JSONFwd.hpp).
template <class E>
    requires std::is_enum_v<E>
struct Codec<E> {
    static E decode(const JSON& v)
    {
        if (!v.is_string()) typeMismatch(v, "string");
        const auto& text = v.get_ref<const std::string&>();
        for (const auto& [value, name] : EnumNames<E>::table)
            if (text == name) return value;
        throw DecodeError("", "unbekannter Wert \"" + text + "\"");
    }
    static JSON encode(E e)
    {
        for (const auto& [value, name] : EnumNames<E>::table)
            if (value == e) return std::string(name);
        throw EncodeError("Aufzählungswert ohne Namen");
    }
};

} // namespace json

} // namespace kelvane
