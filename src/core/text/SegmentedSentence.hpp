#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One sentence cut by a sentence source, not yet committed. Times are seconds on the axis
// of the recognition events; `end` is never earlier than `start`.
struct SegmentedSentence {
    std::int64_t seq = 0; // counted by the segmenter from 1
    std::string text;     // words separated by single spaces, no outer blanks
    double start = 0;
    double end = 0;

    // Words by splitWords.
    std::size_t wordCount() const;

    bool operator==(const SegmentedSentence&) const = default;
};

// Keys "seq", "text", "start", "end", all required.
void to_json(JSON& j, const SegmentedSentence& s);
void from_json(const JSON& j, SegmentedSentence& s);

} // namespace kelvane
