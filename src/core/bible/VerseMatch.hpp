#pragma once

#include <map>
#include <string>

#include "core/bible/BibleReference.hpp"

namespace kelvane {

// A spoken sentence recognised as the reading of a prepared verse.
struct VerseMatch {
    BibleReference reference;
    // 0 to 1.
    double similarity = 0;
    // Language code → verse text.
    std::map<std::string, std::string> translations;

    bool operator==(const VerseMatch&) const = default;
};

} // namespace kelvane
