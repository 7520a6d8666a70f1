#pragma once

// What a record's header needs to declare its JSON form: the JSON type's name, the table that
// names an enumeration's raw values, and toString/enumFromString over that table. The coding
// itself (json::encode, decode, the codecs) is in JSON.hpp, which the .cpp files include; a
// header that includes only this one costs a few hundred lines instead of nlohmann's tens of
// thousands.

#include <optional>
#include <string_view>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

namespace kelvane {

using JSON = nlohmann::json;

namespace json {

// Enumerations with text raw values: specialise EnumNames<E> with a `table` of
// std::pair<E, std::string_view>.
template <class E> struct EnumNames;

} // namespace json

// toString/fromString for enumerations that specialise json::EnumNames.
template <class E>
    requires std::is_enum_v<E>
std::string_view toString(E e)
{
    for (const auto& [value, name] : json::EnumNames<E>::table)
        if (value == e) return name;
    return {};
}

template <class E>
    requires std::is_enum_v<E>
std::optional<E> enumFromString(std::string_view text)
{
    for (const auto& [value, name] : json::EnumNames<E>::table)
        if (text == name) return value;
    return std::nullopt;
}

} // namespace kelvane
