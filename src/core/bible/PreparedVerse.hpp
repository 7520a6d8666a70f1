#pragma once

#include <map>
#include <string>

#include "core/bible/BibleReference.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A verse of the service made ready for matching spoken sentences: its text in the source
// language and in every target language whose bible holds it.
struct PreparedVerse {
    BibleReference reference;
    std::string text;
    // Language code → verse text.
    std::map<std::string, std::string> translations;

    bool operator==(const PreparedVerse&) const = default;
};

void to_json(JSON& j, const PreparedVerse& v);
void from_json(const JSON& j, PreparedVerse& v);

} // namespace kelvane
