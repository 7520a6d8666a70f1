#pragma once

#include <optional>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Mends a JSON answer that the model's token limit cut off.
struct JSONRepair {
    // The largest readable object that ends at a value boundary of `text` (a comma or a
    // closing bracket outside a string), closed with the brackets still open there. An open
    // string is never completed: its key goes with it. Nothing without such a boundary.
    static std::optional<JSON> closeTruncated(std::string_view text);

    JSONRepair() = delete;
};

} // namespace kelvane
