#pragma once

// The log of one recorded session, the content of its session.json: scenes, stretches without
// audio, listener counts, engines, errors and totals. Times are seconds since the start (wall
// clock) unless a field says session time; dates are ISO 8601 UTC texts with whole seconds.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/records/Scene.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct RecordingLog {
    struct SceneChange {
        // Session time when the scene was reported.
        double time = 0;
        Scene scene = Scene::sermon;
        bool operator==(const SceneChange&) const = default;
    };
    struct Gap {
        double start = 0;
        // Absent while the gap is open.
        std::optional<double> end;
        // "switch" or "scene".
        std::string reason;
        bool operator==(const Gap&) const = default;
    };
    struct ListenerSample {
        double time = 0;
        std::map<std::string, std::int64_t> counts;
        bool operator==(const ListenerSample&) const = default;
    };
    struct Engines {
        std::string translator;
        std::map<std::string, std::string> voices;
        bool operator==(const Engines&) const = default;
    };
    struct ErrorEntry {
        double time = 0;
        std::string message;
        bool operator==(const ErrorEntry&) const = default;
    };

    // Seconds since 1970; written as ISO texts.
    double startedAt = 0;
    std::optional<double> finishedAt;
    std::vector<SceneChange> scenes;
    std::vector<Gap> gaps;
    std::vector<std::string> languages;
    std::vector<ListenerSample> listeners;
    std::optional<Engines> engines;
    std::vector<ErrorEntry> errors;
    double audioSeconds = 0;
    std::int64_t audioBitRate = 0;
    std::int64_t sentenceCount = 0;

    bool operator==(const RecordingLog&) const = default;
};

void to_json(JSON& j, const RecordingLog::SceneChange& v);
void from_json(const JSON& j, RecordingLog::SceneChange& v);
void to_json(JSON& j, const RecordingLog::Gap& v);
void from_json(const JSON& j, RecordingLog::Gap& v);
void to_json(JSON& j, const RecordingLog::ListenerSample& v);
void from_json(const JSON& j, RecordingLog::ListenerSample& v);
void to_json(JSON& j, const RecordingLog::Engines& v);
void from_json(const JSON& j, RecordingLog::Engines& v);
void to_json(JSON& j, const RecordingLog::ErrorEntry& v);
void from_json(const JSON& j, RecordingLog::ErrorEntry& v);
void to_json(JSON& j, const RecordingLog& v);
void from_json(const JSON& j, RecordingLog& v);

// The text of a recording's JSON files: pretty-printed, keys sorted, every "/" written as "\/"
// as the recordings have always had it.
std::string recordingFileText(const JSON& value);

} // namespace kelvane
