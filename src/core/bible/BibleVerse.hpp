#pragma once

#include <string>

#include "core/bible/BibleReference.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One verse as a lookup returns it: a single-verse reference and its text.
struct BibleVerse {
    BibleReference reference;
    std::string text;

    bool operator==(const BibleVerse&) const = default;
};

void to_json(JSON& j, const BibleVerse& v);
void from_json(const JSON& j, BibleVerse& v);

} // namespace kelvane
