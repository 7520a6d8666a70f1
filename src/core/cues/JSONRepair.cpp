/*
 * Scans a cut-off JSON text once, noting the places outside strings where it could end, then tries
 * them from the last backwards until one parses as an object. Each place carries its own copy of
 * the brackets open there, so closing it needs no second scan. A candidate starts where the text
 * starts, so words before the first brace make every candidate fail.
 */
#include "core/cues/JSONRepair.hpp"

#include <string>
#include <vector>

#include "core/util/JSON.hpp"

namespace kelvane {

std::optional<JSON> JSONRepair::closeTruncated(std::string_view text)
{
    struct Cut {
        std::size_t position;
        std::string open;
    };
    std::string open;
    std::vector<Cut> cuts;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == ',') {
            // The cut lies before the comma: {"a":1,"b":"x is cut at 6 and closed to {"a":1}.
            cuts.push_back({i, open});
        } else if (c == '[' || c == '{') {
            open.push_back(c);
        } else if (c == ']' || c == '}') {
            if (!open.empty()) open.pop_back();
            cuts.push_back({i + 1, open});
        }
        // The outermost object is complete, so brackets in words after it add no cuts.
        if (open.empty() && !cuts.empty() && c == '}') break;
    }
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        std::string candidate(text.substr(0, cut->position));
        for (auto b = cut->open.rbegin(); b != cut->open.rend(); ++b) candidate.push_back(*b == '{' ? '}' : ']');
        JSON parsed = JSON::parse(candidate, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) return parsed;
    }
    return std::nullopt;
}

} // namespace kelvane
