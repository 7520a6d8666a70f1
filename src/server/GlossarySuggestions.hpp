#pragma once

// The glossary suggestions of a session: what the suggester makes of the running session's
// sentences and the newest recordings, against the session's glossary. Sessions that offer
// suggestions answer GlossaryController::glossarySuggestions with it.

#include <concepts>
#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "server/GlossarySuggester.hpp"

namespace kelvane {

class GlossaryController;
class SessionLogController;
class SessionStatusController;

// The three roles of a session that the suggestions read. Implicit from any object that has
// them all, so that a session of one object passes *this; a session whose log is an area of its
// own names the three.
struct SuggestionSources {
    template <class Session>
        requires(!std::same_as<Session, SuggestionSources>)
    SuggestionSources(Session& session) : status(session), log(session), glossary(session)
    {
    }
    SuggestionSources(SessionStatusController& status_, SessionLogController& log_, GlossaryController& glossary_)
        : status(status_), log(log_), glossary(glossary_)
    {
    }

    SessionStatusController& status;
    SessionLogController& log;
    GlossaryController& glossary;
};

// `sessions` recordings (clamped to 1 … 50), names and terms seen at least `minCount` times
// (clamped to 2 … 50), at most 25 per list. The running session counts as "aktuell" while it
// is live. The archive is read and the words judged off the caller's executor. `make` builds
// the suggester from the clamped count and the list limit (tests pass their own word knowledge).
using GlossarySuggesterMaker = GlossarySuggester (*)(std::int64_t minCount, std::int64_t limit);
boost::asio::awaitable<std::string> glossarySuggestionsOf(SuggestionSources session, std::int64_t sessions,
                                                          std::int64_t minCount,
                                                          GlossarySuggesterMaker make = &GlossarySuggester::standard);

} // namespace kelvane
