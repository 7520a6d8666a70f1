#include "core/text/SegmentedSentence.hpp"

#include "core/text/Words.hpp"

namespace kelvane {

std::size_t SegmentedSentence::wordCount() const { return kelvane::wordCount(text); }

void to_json(Json& j, const SegmentedSentence& s)
{
    j = Json::object();
    json::put(j, "seq", s.seq);
    json::put(j, "text", s.text);
    json::put(j, "start", s.start);
    json::put(j, "end", s.end);
}

void from_json(const Json& j, SegmentedSentence& s)
{
    s.seq = json::require<std::int64_t>(j, "seq");
    s.text = json::require<std::string>(j, "text");
    s.start = json::require<double>(j, "start");
    s.end = json::require<double>(j, "end");
}

} // namespace kelvane
