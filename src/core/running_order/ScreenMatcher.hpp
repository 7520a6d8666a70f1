#pragma once

// Which running-order entry the slide on the screen shows: every entry scored by the likeness
// of its words and, for passages, by its Bible references. Pure; any thread may call it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/ScreenMatch.hpp"
#include "core/records/ScreenSlide.hpp"
#include "core/running_order/RunningOrder.hpp"

namespace kelvane {

struct ScreenMatcher {
    ScreenMatcher() = delete;

    // Below this the planner treats the slide as unmatched.
    static constexpr double visibleFrom = 0.6;
    // The most a cue may take from the screen alone.
    static constexpr double aloneAtMost = 0.85;
    // From here on a match counts as clear.
    static constexpr double clearAtLeast = 0.85;

    // At most three matches, best first; none for a song slide, an empty running order or a
    // slide without words and references.
    static std::vector<ScreenMatch> candidates(const ScreenSlide& slide, const RunningOrder& runningOrder);
    static std::optional<ScreenMatch> assign(const ScreenSlide& slide, const RunningOrder& runningOrder);

    // What the planner's read-slide rule compares: the slide text without its lines that only
    // name a passage, the content words of a text (3 characters or more, no stop word, in
    // order), and how many words two lists share in order under near-equality.
    static std::string withoutPlacesRows(std::string_view slideText);
    static std::vector<std::string> contentWords(std::string_view text);
    static std::size_t sharedWords(const std::vector<std::string>& a, const std::vector<std::string>& b);
};

} // namespace kelvane
