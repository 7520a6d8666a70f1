/*
 * Turns the model's answer text into up to three proposals. parse() cuts out the part between the
 * outer braces, and lookaheadProposal() reads each event's candidates, then fills gaps from that
 * event's fallback key. An event that yields no candidate stays empty without touching the other
 * two, so an answer in which nothing is coming still parses, unlike text without a readable
 * object.
 */
#include "core/cues/LookaheadAnswer.hpp"

#include "core/cues/AnswerReading.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

const LookaheadAnswer LookaheadAnswer::none{};

namespace {

constexpr std::size_t lookaheadIDBound = 80;
constexpr std::size_t lookaheadTextBound = 160;
constexpr std::size_t lookaheadCandidates = 5;

enum class FallbackField { passage, name };

std::optional<LookaheadAnswer::Proposal> lookaheadProposal(const JSON* proposal, const char* fallbackKey,
                                                           FallbackField field)
{
    if (!proposal || !proposal->is_object()) return std::nullopt;
    LookaheadAnswer::Proposal out;
    const JSON* list = json::member(*proposal, "kandidaten");
    if (list && list->is_array()) {
        // The bound counts list entries before they are checked: a non-object among the first five
        // uses up a place, and a sixth entry is not read.
        const std::size_t n = std::min(list->size(), lookaheadCandidates);
        for (std::size_t i = 0; i < n; ++i) {
            const JSON& c = (*list)[i];
            if (!c.is_object()) continue;
            // A present "sicherheit" that is no number does not fall back to "s".
            const JSON* sure = json::member(c, "sicherheit");
            if (!sure) sure = json::member(c, "s");
            // A confidence that is missing or cannot be read counts as 0.5.
            const double confidence = answer::number(sure).value_or(0.5);
            out.candidates.emplace_back(answer::text(json::member(c, "id"), lookaheadIDBound),
                                        answer::text(json::member(c, "teil"), lookaheadTextBound),
                                        answer::text(json::member(c, "stelle"), lookaheadTextBound),
                                        answer::text(json::member(c, "name"), lookaheadTextBound),
                                        answer::confidence(confidence));
        }
    }
    if (auto fallback = answer::text(json::member(*proposal, fallbackKey), lookaheadTextBound)) {
        if (!out.candidates.empty()) {
            for (auto& k : out.candidates) {
                auto& target = field == FallbackField::passage ? k.passage : k.name;
                // An id already names a prepared entry, so only a candidate with neither an id nor
                // its own value takes the fallback. With "stelle" set to "Mk 4", {"id":"v3"} stays
                // as it is and {"s":0.6} gets "Mk 4" as its passage.
                if (!k.id && !target) target = *fallback;
            }
        } else {
            // With no candidate at all, the fallback makes a single one, and its confidence comes
            // from the proposal itself.
            const double confidence = answer::number(json::member(*proposal, "sicherheit")).value_or(0.5);
            Cue::Candidate k({}, {}, {}, {}, answer::confidence(confidence));
            (field == FallbackField::passage ? k.passage : k.name) = *fallback;
            out.candidates.push_back(std::move(k));
        }
    }
    if (out.candidates.empty()) return std::nullopt;
    out.reason = answer::text(json::member(*proposal, "grund"), lookaheadTextBound).value_or("");
    return out;
}

} // namespace

std::optional<LookaheadAnswer> LookaheadAnswer::parse(std::string_view text)
{
    const auto first = text.find('{');
    const auto last = text.rfind('}');
    // Also turns away text whose last "}" comes before its first "{", and an answer cut off before
    // any closing brace.
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last) return std::nullopt;
    const JSON object = JSON::parse(text.substr(first, last - first + 1), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    LookaheadAnswer out;
    // Only the proposals are filled here; usage, usd, latency and raw stay empty.
    out.verse = lookaheadProposal(json::member(object, "vers_kommt"), "stelle", FallbackField::passage);
    out.speaker = lookaheadProposal(json::member(object, "sprecher_kommt"), "name", FallbackField::name);
    out.announcement = lookaheadProposal(json::member(object, "ansage_kommt"), "titel", FallbackField::name);
    return out;
}

} // namespace kelvane
