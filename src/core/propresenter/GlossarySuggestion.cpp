/*
 * Carries a glossary suggestion to and from JSON through one shared field table, so writing and
 * reading agree on the same three keys and a renamed key changes both.
 */
#include "core/propresenter/GlossarySuggestion.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto glossarySuggestionFields =
    std::make_tuple(json::field("term", &GlossarySuggestion::term), json::field("origin", &GlossarySuggestion::origin),
                    json::field("count", &GlossarySuggestion::count));

} // namespace

void to_json(JSON& j, const GlossarySuggestion& v) { json::putFields(j, v, glossarySuggestionFields); }
void from_json(const JSON& j, GlossarySuggestion& v) { v = json::readFields(j, glossarySuggestionFields); }

} // namespace kelvane
