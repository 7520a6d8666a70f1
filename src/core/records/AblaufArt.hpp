#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Kind of a running-order entry. Stands alone so that records matching slides to entries
// need not pull in the whole running order; `Ablauf::Art` names the same type.
enum class AblaufArt { vers, name, ansage };

template <> struct json::EnumNames<AblaufArt> {
    static constexpr std::array<std::pair<AblaufArt, std::string_view>, 3> table{{
        {AblaufArt::vers, "vers"},
        {AblaufArt::name, "name"},
        {AblaufArt::ansage, "ansage"},
    }};
};

} // namespace kelvane
