#pragma once

// The JSON texts of the event sockets: the admin renderer, the visitor renderer, the backlog
// and the single-message builders, and the reading of the one message the admin page sends.
// Every text is one object with sorted keys; a value that cannot be written makes the text
// "{}". Plain functions on values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSON.hpp"
#include "server/ServerEvent.hpp"

namespace kelvane {

struct VisitorState;

std::vector<std::string> eventMessages(const ServerEvent& event, double now);
std::vector<std::string> visitorMessages(const ServerEvent& event, VisitorState& state, double now);
// The same texts appended to `out`, shared through the event's cache with every other
// visitor who gets them.
void visitorTexts(const ServerEvent& event, VisitorState& state, double now, std::vector<SharedText>& out);
// The same through `cache`, which is the event's own or one backed by it.
void visitorTexts(const ServerEvent& event, const RenderedTexts& cache, VisitorState& state, double now,
                  std::vector<SharedText>& out);
struct VisitorEntry {
    std::int64_t seq;
    JSON entry;
};
std::optional<VisitorEntry> visitorEntry(const Sentence& sentence, std::string_view language, double now);
std::string backlogMessage(const std::vector<Sentence>& sentences, std::string_view language, double now);
const std::string& pingMessage();
std::string partialMessage(std::string_view text, std::string_view source);
std::string sentenceMessage(const Sentence& sentence, double now);
std::string provisionalMessage(std::int64_t seq, std::string_view text);
std::string sceneMessage(Scene scene);
std::string pausedMessage(bool paused);
std::string spokenMessage(std::int64_t seq, double now, std::optional<double> at);
std::string levelMessage(double peak);
std::string laneLevelsMessage(const std::vector<LaneLevel>& lanes);
std::string interfaceLevelMessage(std::string_view state, double peak, double rms);
std::string logMessage(LogLevel level, std::string_view message, double t);
std::string helloMessage(const SessionInfo& status, std::string_view language, std::int64_t latest,
                         std::string_view bootID);
// End of speech, else recognition, else now.
double sentenceTime(const Sentence& sentence, double now);

// The "on" of {"type":"meter","on":…}; none for any other text.
std::optional<bool> meterRequest(std::string_view text);

} // namespace kelvane
