#include "core/pipeline/SentenceTimestamps.hpp"

namespace kelvane {

namespace {

constexpr auto sentenceTimestampsFields = std::tuple{
    json::field("speechEnd", &SentenceTimestamps::speechEnd),
    json::field("recognized", &SentenceTimestamps::recognized),
    json::field("translated", &SentenceTimestamps::translated),
    json::field("synthesized", &SentenceTimestamps::synthesized),
    json::field("firstAudio", &SentenceTimestamps::firstAudio),
    json::field("audioAt", &SentenceTimestamps::audioAt),
};

} // namespace

void to_json(Json& j, const SentenceTimestamps& v) { json::putFields(j, v, sentenceTimestampsFields); }
void from_json(const Json& j, SentenceTimestamps& v) { v = json::readFields(j, sentenceTimestampsFields); }

} // namespace kelvane
