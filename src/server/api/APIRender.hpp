#pragma once

// The session's records as the JSON objects of the API. One renderer fixes one shape
// wherever the object appears: read answers, cue list, the first messages of an event
// stream and its event messages. Times are wall-clock seconds since 1970 rounded to 3
// decimals, latencies to 2, uptime and fade times to 1, halves away from zero.
// Pure functions, callable from any thread.

#include <optional>
#include <vector>

#include "core/records/CountdownState.hpp"
#include "core/records/Cue.hpp"
#include "core/records/LanguageStatus.hpp"
#include "core/records/LookaheadPause.hpp"
#include "core/records/ProPresenterStatus.hpp"
#include "core/records/ScreenState.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SessionInfo.hpp"
#include "core/util/JSONFwd.hpp"
#include "server/format/LangFilter.hpp"

namespace kelvane::APIFormat {

// x rounded to `decimals` places, halves away from zero.
double rounded(double x, int decimals);

// "start", "end", "wallStart", "wallEnd", "recognized" as far as known; possibly empty.
JSON times(const Sentence& sentence, std::optional<double> sessionStart);
JSON sentence(const Sentence& sentence, const LangFilter& langs, std::optional<double> sessionStart);
JSON language(const LanguageStatus& row);
// None without voice-direction and speaker-detection status.
std::optional<JSON> speaker(const SessionInfo& status);
std::optional<JSON> propresenter(const std::optional<ProPresenterStatus>& status);
JSON status(const SessionInfo& status, std::int64_t seq, double now);
JSON cue(const Cue& cue);
// The newest state of every cue id that is not over, ascending by id.
std::vector<Cue> currentCues(const std::vector<Cue>& cues);
// Null without a screen state.
JSON screen(const std::optional<ScreenState>& state);
JSON lookahead(const LookaheadPause& pause);
JSON countdown(const std::optional<CountdownState>& state, double now);

} // namespace kelvane::APIFormat
