#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/pipeline/SourceLanguage.hpp"

namespace kelvane {

// What one visitor connection knows while it renders events for its language.
struct VisitorState {
    std::string language;
    // The sermon language this visitor last heard of.
    SourceLanguage source;
    // Whether this visitor was last told that audio exists for its language.
    bool audio = false;
    // Sentences the backlog delivered; never sent again, never pruned.
    std::set<std::int64_t> sent;
    // When each sentence was spoken, as this connection saw it; the time of later translations.
    std::map<std::int64_t, double> times;
};

} // namespace kelvane
