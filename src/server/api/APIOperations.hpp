#pragma once

// The operations behind the JSON API's routes (and the MCP tools, which call the same ones
// with the same validation and texts): each asks the object that answers its role (the
// session's ControllerRoles table, so an area that is its own role answers it), shapes its
// answer with the renderers and returns a JSON value for the writer. Request errors are
// APIError (400 or 404); everything else passes through.
//
// An APIOperations object is made per request over the session and the server's shared API
// state; it keeps nothing between calls. Changing operations record their change in the
// history with the request's source and write one "API: " log line after success only.
// Read-modify-writes of the glossary and of the language list run under the shared edit
// lock, so two concurrent edits never lose one.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/ControllerRoles.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SessionInfo.hpp"
#include "core/util/JSON.hpp"
#include "server/api/AssistantMonitor.hpp"
#include "server/api/AsyncMutex.hpp"
#include "server/format/LangFilter.hpp"
#include "server/history/History.hpp"

namespace kelvane {

class CostsController;
class CueController;
class GlossaryController;
class ProPresenterController;
class RunningOrderController;
class SessionControlController;
class SessionLogController;
class SessionStatusController;
class SettingsController;
class SpeakerController;

// What the coupling hub knows of the show side (the playback bridge, the presenter app, the
// sibling applications), for the MCP tools. Until a hub fills these, each answers as if
// nothing had come yet.
struct ShowSide {
    // The playback state; with `brief` only its song lines for a prompt.
    std::function<JSON(bool brief)> playback = [](bool brief) {
        JSON out{{"vorhanden", false}};
        if (brief) out["zeilen"] = JSON::array();
        return out;
    };
    // What the presenter app last reported for one kind ("video", "liedtext", "countdown"),
    // or for all three under their names.
    std::function<JSON(std::optional<std::string> art, double now)> presenter = [](std::optional<std::string> art,
                                                                                   double) {
        const JSON nothing{{"vorhanden", false}};
        if (art) return nothing;
        return JSON{{"video", nothing}, {"liedtext", nothing}, {"countdown", nothing}};
    };
    // The known sibling applications and whether a pairing password is set.
    std::function<JSON()> apps = [] { return JSON{{"apps", JSON::array()}, {"passwortGesetzt", false}}; };
};

// What every API request of one server shares.
struct APIShared {
    explicit APIShared(boost::asio::any_io_executor executor) : edits(std::move(executor)) {}

    // None: changes are not recorded.
    HistoryPtr history;
    AssistantMonitor monitor;
    AsyncMutex edits;
    // {"claude": source, "elevenlabs": source} of the outside services' keys.
    std::function<JSON()> keySources;
    // Wall-clock seconds since 1970.
    std::function<double()> now;
    // How often an event stream rechecks the status and sends a ping; tests shorten them.
    std::chrono::milliseconds statusEvery{2000};
    std::chrono::milliseconds pingEvery{15000};
    ShowSide showSide;
};

class APIOperations {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    static bool isLiveID(std::string_view id);
    // Day files are read from their end, at most this much.
    static constexpr std::size_t logReadLimit = 8u << 20;

    // The one controller answers every role (a controller of its own, as in tests).
    template <class Session>
        requires(!std::same_as<std::remove_cv_t<Session>, ControllerRoles>)
    APIOperations(Session& session, APIShared& shared, std::optional<HistorySource> source = std::nullopt)
        : status_(session), control_(session), settings_(session), log_(session), costs_(session),
          runningOrder_(session), glossary_(session), speakers_(session), cues_(session), propresenter_(session),
          shared_(shared), source_(source)
    {
    }
    // Each role by the table's object for it; the table must hold every role the operations ask
    // (ControllerRoles::of fills them all).
    APIOperations(const ControllerRoles& roles, APIShared& shared, std::optional<HistorySource> source = std::nullopt);

    // Reads.
    Task<std::int64_t> newestSeq();
    Task<JSON> status();
    // A list.
    Task<JSON> languages();
    Task<JSON> transcript(std::int64_t since, std::int64_t limit, LangFilter filter);
    Task<JSON> sessions(std::int64_t limit);
    Task<JSON> sessionTranscript(std::string id, std::int64_t since, std::int64_t limit, LangFilter filter);
    Task<JSON> search(std::string query, LangFilter filter, std::int64_t sessions, std::int64_t limit);
    Task<JSON> propresenter();
    Task<JSON> briefing();
    Task<JSON> log(std::int64_t lines, std::optional<std::string> level, std::optional<std::string> date,
                   std::optional<std::string> contains);
    Task<JSON> costs();
    Task<JSON> runningOrder();
    // Proposed glossary entries; `sessions` recordings are read (1 … 50), names and terms seen
    // at least `minCount` times (2 … 50) are listed. A session without suggestions: badRequest.
    Task<JSON> glossarySuggestions(std::int64_t sessions, std::int64_t minCount);
    Task<JSON> lookahead();
    Task<JSON> setLookahead(std::string body);
    Task<JSON> glossary(std::optional<std::string> query, std::optional<std::string> group, std::int64_t limit);
    Task<JSON> cues(std::int64_t limit, std::optional<double> after);

    // Changes.
    Task<JSON> setRunningOrder(std::string body);
    Task<JSON> runningOrderShown(std::string body);
    Task<JSON> setLanguage(std::string code, std::optional<bool> offered, std::optional<std::string> nativeName,
                           std::optional<std::string> englishName, std::optional<bool> rtl);
    Task<JSON> setBriefing(std::optional<std::string> hints, std::optional<std::string> topic, bool append);
    Task<JSON> setGlossaryEntry(JSON body);
    Task<JSON> deleteGlossaryEntry(std::string term);
    Task<JSON> setSpeakerMode(std::string mode);
    Task<JSON> sessionAction(std::string action);

    // The identifier under `key`: a non-blank text (trimmed, at most 80 characters) or an
    // integer in decimal; none otherwise.
    static std::optional<std::string> idText(const JSON& object, std::string_view key);

    struct Loaded {
        std::vector<Sentence> sentences;
        std::optional<double> start;
    };
    Task<Loaded> loadTranscript(const std::string& id);

private:
    double now() const;
    std::optional<double> sessionStart(const SessionInfo& status, double now) const;
    template <class T> Task<T> recorded(const char* area, const char* was, std::function<Task<T>()>& change);
    Task<void> note(std::string_view message);

    SessionStatusController& status_;
    SessionControlController& control_;
    SettingsController& settings_;
    SessionLogController& log_;
    CostsController& costs_;
    RunningOrderController& runningOrder_;
    GlossaryController& glossary_;
    SpeakerController& speakers_;
    CueController& cues_;
    ProPresenterController& propresenter_;
    APIShared& shared_;
    std::optional<HistorySource> source_;
};

} // namespace kelvane
