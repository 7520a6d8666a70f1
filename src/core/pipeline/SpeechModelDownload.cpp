#include "core/pipeline/SpeechModelDownload.hpp"

namespace kelvane {

namespace {

constexpr auto speechModelDownloadFields = std::tuple{
    json::field("name", &SpeechModelDownload::name),       json::field("fraction", &SpeechModelDownload::fraction),
    json::field("running", &SpeechModelDownload::running), json::field("installed", &SpeechModelDownload::installed),
    json::field("error", &SpeechModelDownload::error),
};

} // namespace

void to_json(JSON& j, const SpeechModelDownload& v) { json::putFields(j, v, speechModelDownloadFields); }
void from_json(const JSON& j, SpeechModelDownload& v) { v = json::readFields(j, speechModelDownloadFields); }

} // namespace kelvane
