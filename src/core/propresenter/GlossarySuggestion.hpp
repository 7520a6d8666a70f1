#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A term the slides propose for the glossary.
struct GlossarySuggestion {
    std::string term;
    // Where it comes from; the slide context writes "ProPresenter".
    std::string origin;
    // On how many slides the term was found.
    std::int64_t count = 0;

    bool operator==(const GlossarySuggestion&) const = default;
};

void to_json(JSON& j, const GlossarySuggestion& v);
void from_json(const JSON& j, GlossarySuggestion& v);

} // namespace kelvane
