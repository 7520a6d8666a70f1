/*
 * Turns a director request into a plan without waiting on anything. A responder, if set, decides
 * the plan; otherwise the state text is parsed back into transcript lines and a partial sentence,
 * which go through the look-ahead's rules and become steps. With neither, the plan has no steps.
 * In every case the usage and the cost are computed here from the request's texts.
 */
#include "fakes/FakeCueDirector.hpp"

#include <algorithm>

#include "core/cues/LookaheadPrompt.hpp"
#include "core/translation/ClaudePrices.hpp"

namespace kelvane {

namespace asio = boost::asio;

FakeCueDirector::FakeCueDirector(RunningOrder runningOrder_, CueDirectorRequestLogPtr log_,
                                 std::optional<FakeLookahead> lookahead_, Responder responder_)
    : runningOrder(std::move(runningOrder_)), log(std::move(log_)), lookahead(std::move(lookahead_)),
      responder(std::move(responder_))
{
}

asio::awaitable<CueDirectorPlan> FakeCueDirector::think(CueDirectorRequest request) { co_return plan(request); }

CueDirectorPlan FakeCueDirector::plan(const CueDirectorRequest& request) const
{
    // Logged before any answer is made, so a request is on record even if the responder throws.
    if (log) log->add(request);
    CueDirectorPlan out;
    if (responder) {
        out = responder(request);
    } else if (lookahead) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        const std::string& text = request.volatileText;
        while (start <= text.size()) {
            // The last line needs no newline, because a failed find is clamped to the text size.
            // For "a\n\nb" the ranges are 0-1, 2-2 and 3-4; the empty one is skipped, and start
            // then becomes 5, past the size of 4, which ends the loop.
            const auto end = std::min(text.find('\n', start), text.size());
            if (end > start) lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        std::vector<std::string> transcript;
        std::string partial;
        bool partialFound = false;
        constexpr std::string_view spoken = "Being spoken now: ";
        for (const auto& line : lines) {
            if (line.starts_with("[")) {
                const auto bracket = line.find(']');
                // Keeps what follows the first closing bracket, including a leading space. A line
                // without one still counts as an entry, but an empty one.
                transcript.push_back(bracket == std::string::npos ? std::string() : line.substr(bracket + 1));
            }
            if (!partialFound && line.starts_with(spoken)) {
                partial = line.substr(spoken.size());
                partialFound = true;
            }
        }
        if (transcript.size() > 2) transcript.erase(transcript.begin(), transcript.end() - 2);
        LookaheadRequest asked;
        asked.id = request.id;
        asked.at = request.at;
        asked.trigger = LookaheadRequest::Trigger::sentenceEnd;
        asked.context = std::move(transcript);
        asked.partial = std::move(partial);
        const LookaheadAnswer answer = lookahead->rules(asked);
        auto add = [&](const std::optional<LookaheadAnswer::Proposal>& proposal, CueDirectorStep::When when,
                       bool withPart) {
            // Only the first candidate counts: if it has no id, no step is added, even when a
            // later candidate has one.
            if (!proposal || proposal->candidates.empty() || !proposal->candidates.front().id) return;
            const Cue::Candidate& first = proposal->candidates.front();
            out.next.emplace_back(*first.id, withPart ? first.partID : std::nullopt, when, std::nullopt,
                                  first.confidence, proposal->reason);
        };
        add(answer.verse, CueDirectorStep::When::atStartRead, true);
        add(answer.speaker, CueDirectorStep::When::immediately, false);
        add(answer.announcement, CueDirectorStep::When::immediately, false);
    }
    const TokenUsage usage{LookaheadPrompt::tokens(request.volatileText), 400, LookaheadPrompt::tokens(request.stable),
                           0};
    // Replaces any usage and cost the responder put into its plan.
    out.usage = usage;
    out.usd = ClaudePrices::cost("claude-haiku-5-5", usage);
    return out;
}

} // namespace kelvane
