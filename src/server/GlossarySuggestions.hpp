#pragma once

// The glossary suggestions of a session: what the suggester makes of the running session's
// sentences and the newest recordings, against the session's glossary. Sessions that offer
// suggestions answer LiveSessionController::glossarySuggestions with it.

#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/control/LiveSessionControllerFwd.hpp"
#include "server/GlossarySuggester.hpp"

namespace kelvane {

// `sessions` recordings (clamped to 1 … 50), names and terms seen at least `minCount` times
// (clamped to 2 … 50), at most 25 per list. The running session counts as "aktuell" while it
// is live. The archive is read and the words judged off the caller's executor. `make` builds
// the suggester from the clamped count and the list limit (tests pass their own word knowledge).
using GlossarySuggesterMaker = GlossarySuggester (*)(std::int64_t minCount, std::int64_t limit);
boost::asio::awaitable<std::string> glossarySuggestionsOf(LiveSessionController& session, std::int64_t sessions,
                                                          std::int64_t minCount,
                                                          GlossarySuggesterMaker make = &GlossarySuggester::standard);

} // namespace kelvane
