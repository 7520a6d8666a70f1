/*
 * Gathers the live session's sentences and the archived recordings, has a suggester judge them
 * against the glossary, and returns its JSON as text. The session's controllers are awaited first,
 * in the caller's coroutine. One step then goes through offThread, owning or copying all it uses,
 * so it reaches back to no controller.
 */
#include "server/GlossarySuggestions.hpp"

#include <algorithm>

#include "core/control/GlossaryController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/util/JSON.hpp"
#include "core/util/OffThread.hpp"
#include "server/RecordingArchive.hpp"

namespace kelvane {

boost::asio::awaitable<std::string> glossarySuggestionsOf(SuggestionSources session, std::int64_t sessions,
                                                          std::int64_t minCount, GlossarySuggesterMaker make)
{
    std::vector<GlossarySuggester::Transcript> transcripts;
    const SessionInfo info = co_await session.status.status();
    // The running service's own recording holds the sentences taken as "aktuell" already.
    std::optional<std::string> running;
    if (info.live) {
        auto live = co_await session.status.sentences(0, 5000);
        transcripts.emplace_back("aktuell", std::move(live));
        running = co_await session.log.runningRecording();
    }
    const auto folder = co_await session.log.recordingsFolder();
    auto glossary = co_await session.glossary.glossary();
    // Values outside the range are pulled to the nearest bound and not refused: 0 sessions reads
    // 1, 200 reads 50, and a minimum count of 1 becomes 2.
    const std::int64_t archived = std::clamp<std::int64_t>(sessions, 1, 50);
    const std::int64_t fewest = std::clamp<std::int64_t>(minCount, 2, 50);
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = [transcripts = std::move(transcripts), folder, running, glossary = std::move(glossary), archived,
                 fewest, make]() mutable {
        // Without a recordings folder just the live sentences, if there are any, are judged. With
        // one, the recordings are appended after them.
        if (folder) {
            const RecordingArchive archive{*folder};
            for (const auto& entry : archive.entries(archived, running))
                transcripts.emplace_back(entry.id, archive.transcript(entry.id));
        }
        return json::dump(make(fewest, 25).suggest(transcripts, glossary));
    };
    co_return co_await offThread(std::move(step));
}

} // namespace kelvane
