#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One form in which the recognizer mishears a glossary term, optionally with the text that
// replaces it and context words that must be near for the replacement to apply.
// JSON: the heard form as a plain string when there is no replacement and no context,
// otherwise {"heard", "replace" (when present), "context" (when not empty)}.
struct MisheardForm {
    std::string heard;
    std::optional<std::string> replace;
    std::vector<std::string> context;

    bool operator==(const MisheardForm&) const = default;
};

void to_json(JSON& j, const MisheardForm& m);
// Reads either form; in the object form "heard" is required, an empty "replace" counts as
// absent and a missing "context" gives an empty list.
void from_json(const JSON& j, MisheardForm& m);

} // namespace kelvane
