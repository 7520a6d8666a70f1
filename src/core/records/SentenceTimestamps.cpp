/*
 * Converts a sentence's stage times to and from JSON through one field table shared by both
 * directions.
 */
#include "core/records/SentenceTimestamps.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// audioAt is an optional map, so absent and empty are two different states; the other three maps
// can only be empty.
constexpr auto sentenceTimestampsFields = std::tuple{
    json::field("speechEnd", &SentenceTimestamps::speechEnd),
    json::field("recognized", &SentenceTimestamps::recognized),
    json::field("translated", &SentenceTimestamps::translated),
    json::field("synthesized", &SentenceTimestamps::synthesized),
    json::field("firstAudio", &SentenceTimestamps::firstAudio),
    json::field("audioAt", &SentenceTimestamps::audioAt),
};

} // namespace

void to_json(JSON& j, const SentenceTimestamps& v) { json::putFields(j, v, sentenceTimestampsFields); }
void from_json(const JSON& j, SentenceTimestamps& v) { v = json::readFields(j, sentenceTimestampsFields); }

} // namespace kelvane
