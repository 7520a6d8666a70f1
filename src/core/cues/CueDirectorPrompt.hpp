#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The director's prompt: the stable text (instructions and the prepared lower thirds, then
// the song order), the state text of the moment, and the schema its answer must follow.
struct CueDirectorPrompt {
    // What the state text tells; the planner fills it.
    struct Snapshot {
        struct Sentence {
            // Seconds before now.
            double alter = 0;
            std::string text;
            bool operator==(const Sentence&) const = default;
        };
        // Oldest first.
        std::vector<Sentence> recentSentences;
        std::string partial;
        std::vector<std::string> onBroadcast;
        std::vector<std::string> hunches;
        std::vector<std::string> unchecked;
        std::vector<std::string> recentlyShown;
        std::optional<std::string> lastPlan;
        std::string occasion;
        std::optional<std::string> screen;
        bool operator==(const Snapshot&) const = default;
    };

    // `congregation`: the church's name (the setting); empty names none.
    static std::string stable(const std::vector<std::string>& runningOrderLines, std::string_view congregation = {});
    // Empty for no songs; put directly after the stable text.
    static std::string liedablauf(const std::vector<std::string>& lines);
    static std::string volatileText(const Snapshot& snapshot);
    // Built anew on each use.
    static JSON schema();

    CueDirectorPrompt() = delete;
};

} // namespace kelvane
