#include "server/GlossarySuggestions.hpp"

#include <algorithm>

#include "core/util/OffThread.hpp"
#include "server/GlossarySuggester.hpp"
#include "server/RecordingArchive.hpp"

namespace kelvane {

boost::asio::awaitable<std::string> glossarySuggestionsOf(LiveSessionController& session, std::int64_t sessions,
                                                          std::int64_t minCount)
{
    std::vector<GlossarySuggester::Transcript> transcripts;
    const SessionInfo info = co_await session.status();
    if (info.live) transcripts.emplace_back("aktuell", co_await session.sentences(0, 5000));
    const auto folder = co_await session.recordingsFolder();
    auto glossary = co_await session.glossary();
    const std::int64_t archived = std::clamp<std::int64_t>(sessions, 1, 50);
    const std::int64_t fewest = std::clamp<std::int64_t>(minCount, 2, 50);
    co_return co_await offThread([transcripts = std::move(transcripts), folder, glossary = std::move(glossary),
                                  archived, fewest]() mutable {
        if (folder) {
            const RecordingArchive archive{*folder};
            for (const auto& entry : archive.entries(archived))
                transcripts.emplace_back(entry.id, archive.transcript(entry.id));
        }
        return json::dump(GlossarySuggester::standard(fewest, 25).suggest(transcripts, glossary));
    });
}

} // namespace kelvane
