#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text/MisheardForm.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One glossary term of the sermon language with its fixed translations. Its identity in
// lists and pickers is `term`.
struct GlossaryEntry {
    std::string term;
    // Language code → fixed translation.
    std::map<std::string, std::string> translations;
    std::string note;
    // "Namen" marks names.
    std::string group;
    // Whether the term always goes into the translation prompt; absent counts as yes.
    std::optional<bool> core;
    // "bleibt englisch", "wird übersetzt" or empty.
    std::string rule;
    std::vector<MisheardForm> misheard;
    // Still needs checking.
    bool uncertain = false;

    static constexpr const char* keepRule = "bleibt englisch";
    static constexpr const char* namesGroup = "Namen";

    const std::string& id() const { return term; }
    bool isAlwaysInPrompt() const { return core.value_or(true); }
    // The term stays unchanged in every translation (exact, case-sensitive comparison).
    bool keepsTerm() const { return rule == keepRule || group == namesGroup; }

    bool operator==(const GlossaryEntry&) const = default;
};

// Compact: "term", "translations" and "note" always; the others only when not at their default.
void to_json(JSON& j, const GlossaryEntry& e);
// Only "term" is required; missing or null keys take their defaults, a present value of the
// wrong kind fails.
void from_json(const JSON& j, GlossaryEntry& e);

} // namespace kelvane
