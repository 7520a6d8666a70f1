#include "core/recording/SessionLog.hpp"

#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONSlashes.hpp"

namespace kelvane {

namespace {

constexpr auto sceneChangeFields = std::make_tuple(json::field("time", &SessionLog::SceneChange::time),
                                                   json::field("scene", &SessionLog::SceneChange::scene));
constexpr auto gapFields =
    std::make_tuple(json::field("start", &SessionLog::Gap::start), json::field("end", &SessionLog::Gap::end),
                    json::field("reason", &SessionLog::Gap::reason));
constexpr auto listenerSampleFields = std::make_tuple(json::field("time", &SessionLog::ListenerSample::time),
                                                      json::field("counts", &SessionLog::ListenerSample::counts));
constexpr auto enginesFields = std::make_tuple(json::field("translator", &SessionLog::Engines::translator),
                                               json::field("voices", &SessionLog::Engines::voices));
constexpr auto errorEntryFields = std::make_tuple(json::field("time", &SessionLog::ErrorEntry::time),
                                                  json::field("message", &SessionLog::ErrorEntry::message));
// The two dates are texts on disk and coded beside the table.
constexpr auto sessionLogFields = std::make_tuple(
    json::field("scenes", &SessionLog::scenes), json::field("gaps", &SessionLog::gaps),
    json::field("languages", &SessionLog::languages), json::field("listeners", &SessionLog::listeners),
    json::field("engines", &SessionLog::engines), json::field("errors", &SessionLog::errors),
    json::field("audioSeconds", &SessionLog::audioSeconds), json::field("audioBitRate", &SessionLog::audioBitRate),
    json::field("sentenceCount", &SessionLog::sentenceCount));

double sessionLogDate(const JSON& j, std::string_view key)
{
    const auto text = json::require<std::string>(j, key);
    const auto date = isotime::parse(text);
    if (!date) throw DecodeError(std::string(key), "keine ISO-8601-Zeit");
    return *date;
}

} // namespace

void to_json(JSON& j, const SessionLog::SceneChange& v) { json::putFields(j, v, sceneChangeFields); }
void from_json(const JSON& j, SessionLog::SceneChange& v) { v = json::readFields(j, sceneChangeFields); }
void to_json(JSON& j, const SessionLog::Gap& v) { json::putFields(j, v, gapFields); }
void from_json(const JSON& j, SessionLog::Gap& v) { v = json::readFields(j, gapFields); }
void to_json(JSON& j, const SessionLog::ListenerSample& v) { json::putFields(j, v, listenerSampleFields); }
void from_json(const JSON& j, SessionLog::ListenerSample& v) { v = json::readFields(j, listenerSampleFields); }
void to_json(JSON& j, const SessionLog::Engines& v) { json::putFields(j, v, enginesFields); }
void from_json(const JSON& j, SessionLog::Engines& v) { v = json::readFields(j, enginesFields); }
void to_json(JSON& j, const SessionLog::ErrorEntry& v) { json::putFields(j, v, errorEntryFields); }
void from_json(const JSON& j, SessionLog::ErrorEntry& v) { v = json::readFields(j, errorEntryFields); }

void to_json(JSON& j, const SessionLog& v)
{
    json::putFields(j, v, sessionLogFields);
    j["startedAt"] = isotime::format(v.startedAt);
    if (v.finishedAt) j["finishedAt"] = isotime::format(*v.finishedAt);
}

void from_json(const JSON& j, SessionLog& v)
{
    v = json::readFields(j, sessionLogFields);
    v.startedAt = sessionLogDate(j, "startedAt");
    if (const JSON* finished = json::member(j, "finishedAt"); finished && !finished->is_null())
        v.finishedAt = sessionLogDate(j, "finishedAt");
}

std::string recordingFileText(const JSON& value) { return json::withEscapedSlashes(json::dumpPretty(value)); }

} // namespace kelvane
