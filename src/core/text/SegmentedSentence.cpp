/*
 * Writes and reads a cut sentence as JSON through one field table shared by both directions, and
 * counts its words.
 */
#include "core/text/SegmentedSentence.hpp"

#include "core/text/Words.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A member added to the struct but not listed here is neither written nor read back.
constexpr auto segmentedSentenceFields =
    std::make_tuple(json::field("seq", &SegmentedSentence::seq), json::field("text", &SegmentedSentence::text),
                    json::field("start", &SegmentedSentence::start), json::field("end", &SegmentedSentence::end));

} // namespace

std::size_t SegmentedSentence::wordCount() const { return kelvane::wordCount(text); }

void to_json(JSON& j, const SegmentedSentence& s) { json::putFields(j, s, segmentedSentenceFields); }
void from_json(const JSON& j, SegmentedSentence& s) { s = json::readFields(j, segmentedSentenceFields); }

} // namespace kelvane
