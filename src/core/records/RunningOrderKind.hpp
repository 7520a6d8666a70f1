#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Kind of a running-order entry. Stands alone so that records matching slides to entries
// need not pull in the whole running order; `RunningOrder::Kind` names the same type.
enum class RunningOrderKind { verse, name, announcement };

template <> struct json::EnumNames<RunningOrderKind> {
    static constexpr std::array<std::pair<RunningOrderKind, std::string_view>, 3> table{{
        {RunningOrderKind::verse, "vers"},
        {RunningOrderKind::name, "name"},
        {RunningOrderKind::announcement, "ansage"},
    }};
};

} // namespace kelvane
