#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "core/util/JSON.hpp"

namespace kelvane {

// Access level of a web caller; ordered read < technician < admin.
enum class Role { read, technician, admin };

template <> struct json::EnumNames<Role> {
    static constexpr std::array<std::pair<Role, std::string_view>, 3> table{{
        {Role::read, "read"},
        {Role::technician, "technik"},
        {Role::admin, "admin"},
    }};
};

namespace role {

// Whether a caller holding `held` may do what `required` asks for.
constexpr bool satisfies(Role held, Role required) { return static_cast<int>(held) >= static_cast<int>(required); }

inline std::optional<Role> fromRawValue(std::string_view raw) { return enumFromString<Role>(raw); }

} // namespace role

inline void to_json(JSON& j, Role r) { j = json::encode(r); }
inline void from_json(const JSON& j, Role& r) { r = json::decode<Role>(j); }

} // namespace kelvane
