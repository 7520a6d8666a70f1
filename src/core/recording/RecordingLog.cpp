#include "core/recording/RecordingLog.hpp"

#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONSlashes.hpp"

namespace kelvane {

namespace {

constexpr auto sceneChangeFields = std::make_tuple(json::field("time", &RecordingLog::SceneChange::time),
                                                   json::field("scene", &RecordingLog::SceneChange::scene));
constexpr auto gapFields =
    std::make_tuple(json::field("start", &RecordingLog::Gap::start), json::field("end", &RecordingLog::Gap::end),
                    json::field("reason", &RecordingLog::Gap::reason));
constexpr auto listenerSampleFields = std::make_tuple(json::field("time", &RecordingLog::ListenerSample::time),
                                                      json::field("counts", &RecordingLog::ListenerSample::counts));
constexpr auto enginesFields = std::make_tuple(json::field("translator", &RecordingLog::Engines::translator),
                                               json::field("voices", &RecordingLog::Engines::voices));
constexpr auto errorEntryFields = std::make_tuple(json::field("time", &RecordingLog::ErrorEntry::time),
                                                  json::field("message", &RecordingLog::ErrorEntry::message));
// The two dates are texts on disk and coded beside the table.
constexpr auto sessionLogFields = std::make_tuple(
    json::field("scenes", &RecordingLog::scenes), json::field("gaps", &RecordingLog::gaps),
    json::field("languages", &RecordingLog::languages), json::field("listeners", &RecordingLog::listeners),
    json::field("engines", &RecordingLog::engines), json::field("errors", &RecordingLog::errors),
    json::field("audioSeconds", &RecordingLog::audioSeconds), json::field("audioBitRate", &RecordingLog::audioBitRate),
    json::field("sentenceCount", &RecordingLog::sentenceCount));

double sessionLogDate(const JSON& j, std::string_view key)
{
    const auto text = json::require<std::string>(j, key);
    const auto date = isotime::parse(text);
    if (!date) throw DecodeError(std::string(key), "keine ISO-8601-Zeit");
    return *date;
}

} // namespace

void to_json(JSON& j, const RecordingLog::SceneChange& v) { json::putFields(j, v, sceneChangeFields); }
void from_json(const JSON& j, RecordingLog::SceneChange& v) { v = json::readFields(j, sceneChangeFields); }
void to_json(JSON& j, const RecordingLog::Gap& v) { json::putFields(j, v, gapFields); }
void from_json(const JSON& j, RecordingLog::Gap& v) { v = json::readFields(j, gapFields); }
void to_json(JSON& j, const RecordingLog::ListenerSample& v) { json::putFields(j, v, listenerSampleFields); }
void from_json(const JSON& j, RecordingLog::ListenerSample& v) { v = json::readFields(j, listenerSampleFields); }
void to_json(JSON& j, const RecordingLog::Engines& v) { json::putFields(j, v, enginesFields); }
void from_json(const JSON& j, RecordingLog::Engines& v) { v = json::readFields(j, enginesFields); }
void to_json(JSON& j, const RecordingLog::ErrorEntry& v) { json::putFields(j, v, errorEntryFields); }
void from_json(const JSON& j, RecordingLog::ErrorEntry& v) { v = json::readFields(j, errorEntryFields); }

void to_json(JSON& j, const RecordingLog& v)
{
    json::putFields(j, v, sessionLogFields);
    j["startedAt"] = isotime::format(v.startedAt);
    if (v.finishedAt) j["finishedAt"] = isotime::format(*v.finishedAt);
}

void from_json(const JSON& j, RecordingLog& v)
{
    v = json::readFields(j, sessionLogFields);
    v.startedAt = sessionLogDate(j, "startedAt");
    if (const JSON* finished = json::member(j, "finishedAt"); finished && !finished->is_null())
        v.finishedAt = sessionLogDate(j, "finishedAt");
}

std::string recordingFileText(const JSON& value) { return json::withEscapedSlashes(json::dumpPretty(value)); }

} // namespace kelvane
