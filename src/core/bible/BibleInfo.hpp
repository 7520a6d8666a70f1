#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One bible in the store's list.
struct BibleInfo {
    std::string language;
    std::string translation;
    std::string license;
    std::string source;
    // Verse entries, once known.
    std::optional<int> verses;
    // The file lies in the resources shipped with the program, not in the operator's folder.
    bool bundled = false;

    bool operator==(const BibleInfo&) const = default;
};

void to_json(JSON& j, const BibleInfo& v);
void from_json(const JSON& j, BibleInfo& v);

} // namespace kelvane
