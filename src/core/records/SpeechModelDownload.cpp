#include "core/records/SpeechModelDownload.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto speechModelDownloadFields = std::tuple{
    json::field("name", &SpeechModelDownload::name),       json::field("fraction", &SpeechModelDownload::fraction),
    json::field("running", &SpeechModelDownload::running), json::field("installed", &SpeechModelDownload::installed),
    json::field("error", &SpeechModelDownload::error),
};

} // namespace

// The two marks go out only when set, so readers of the older form see the same object.
void to_json(JSON& j, const SpeechModelDownload& v)
{
    json::putFields(j, v, speechModelDownloadFields);
    if (v.cancelled) j["cancelled"] = true;
    if (v.interrupted) j["interrupted"] = true;
}

void from_json(const JSON& j, SpeechModelDownload& v)
{
    v = json::readFields(j, speechModelDownloadFields);
    v.cancelled = json::valueOr<bool>(j, "cancelled", false);
    v.interrupted = json::valueOr<bool>(j, "interrupted", false);
}

} // namespace kelvane
