#pragma once

// The glossary shipped with the program ("glossar/standard-glossary.json"): common church
// terms with their renderings, versioned, merged into the user glossary once per version.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text/GlossaryEntry.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct StandardGlossary {
    std::string version;
    std::vector<GlossaryEntry> entries;
    // Term → language → renderings that earlier versions gave and this one replaced.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> replaced;

    bool operator==(const StandardGlossary&) const = default;

    static std::optional<std::filesystem::path> bundledURL();
    // Nothing when the shipped file is missing, unreadable or malformed; reports nothing.
    static std::optional<StandardGlossary> bundled();
    // The same for any file.
    static std::optional<StandardGlossary> read(const std::filesystem::path& file);
};

// "version" and "entries" required; "replaced" absent or null reads as empty.
void to_json(JSON& j, const StandardGlossary& g);
void from_json(const JSON& j, StandardGlossary& g);

} // namespace kelvane
