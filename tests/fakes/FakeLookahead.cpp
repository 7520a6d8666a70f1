/*
 * Produces lookahead answers from fixed rules or from a responder passed in by the test. A request
 * is logged, optionally delayed, answered, and then given token usage and a cost. The rules fold
 * and lower-case both the speech and the running order's texts so that words can be compared
 * directly, then look for a verse, a speaker and an announcement independently of each other. A
 * part for which nothing fits stays unset in the answer.
 */
#include "fakes/FakeLookahead.hpp"

#include <set>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/LookaheadPrompt.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/translation/ClaudePrices.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

std::string fakeFolded(std::string_view text) { return text::lower(RunningOrder::fold(text)); }

// Splits at spaces only and drops empty pieces: "a  b" gives "a" and "b". At the last word find
// returns npos, which min clamps to the size, so start ends up past the size and the loop stops.
std::vector<std::string> fakeWords(std::string_view folded)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= folded.size()) {
        const auto end = std::min(folded.find(' ', start), folded.size());
        if (end > start) out.emplace_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::size_t fakeLength(std::string_view word) { return text::graphemeCount(word); }

std::string fakePrefix(std::string_view word, std::size_t n) { return std::string(text::prefixGraphemes(word, n)); }

// "th" as "t", then no character twice in a row: Matthias and Mathias both become matias.
std::string fakeSquashed(std::string_view word)
{
    std::string t;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Comparing bytes is enough here, since in UTF-8 an ASCII byte never occurs inside a
        // longer character. The input must already be lower case: "Th" would not match.
        if (word[i] == 't' && i + 1 < word.size() && word[i + 1] == 'h') {
            t += 't';
            ++i;
        } else {
            t += word[i];
        }
    }
    std::string out;
    std::string_view previous;
    for (auto g : text::graphemes(t)) {
        if (g == previous) continue;
        out += g;
        previous = g;
    }
    return out;
}

std::string fakeLastSentence(const LookaheadRequest& r) { return r.context.empty() ? std::string() : r.context.back(); }

// The order of the phrases decides, not their position in the text, and a phrase also matches
// inside a longer word. The result points at the phrase's own storage, so the list must hold views
// of lasting text; with std::string elements it would dangle, as the loop variable is a copy.
std::optional<std::string_view> fakeSignal(std::string_view text, const auto& phrases)
{
    for (auto phrase : phrases)
        if (text.find(phrase) != std::string_view::npos) return phrase;
    return std::nullopt;
}

LookaheadAnswer::Proposal fakeProposal(Cue::Candidate candidate, std::string reason)
{
    return {{std::move(candidate)}, std::move(reason)};
}

std::string fakeQuoted(std::string_view signal) { return "„" + std::string(signal) + "“"; }

} // namespace

FakeLookahead::FakeLookahead(RunningOrder runningOrder_, VerseText verseText_, LookaheadRequestLogPtr log_,
                             Responder responder_)
    : runningOrder(std::move(runningOrder_)), verseText(std::move(verseText_)), log(std::move(log_)),
      responder(std::move(responder_))
{
}

asio::awaitable<LookaheadAnswer> FakeLookahead::ask(LookaheadRequest request)
{
    // Logged before the wait, so a test can see the request while its answer is still pending.
    if (log) log->add(request);
    // With a zero delay no timer is created and the coroutine does not suspend here.
    if (delay.count() > 0) {
        asio::steady_timer timer(co_await asio::this_coro::executor, delay);
        co_await timer.async_wait(asio::use_awaitable);
    }
    LookaheadAnswer answer;
    if (responder) {
        answer = responder(request);
    } else {
        answer = rules(request);
    }
    const TokenUsage usage{LookaheadPrompt::tokens(request.volatileText), 30, LookaheadPrompt::tokens(request.stable),
                           0};
    // Set after the answer is chosen, so usage and cost filled in by a responder are overwritten.
    answer.usage = usage;
    answer.usd = ClaudePrices::cost("claude-haiku-5-5", usage);
    co_return answer;
}

LookaheadAnswer FakeLookahead::rules(const LookaheadRequest& r) const
{
    const std::string last = fakeLastSentence(r);
    // Signals, names and titles are looked for only in the last finished sentence plus the partial
    // one; the wider text serves the comparison with verse wording.
    const std::string current = fakeFolded(last + " " + r.partial);
    std::string wider;
    // The last three sentences: with five in the context, from is 2. The size check keeps the
    // unsigned subtraction from wrapping when there are fewer than three.
    const std::size_t from = r.context.size() > 3 ? r.context.size() - 3 : 0;
    for (std::size_t i = from; i < r.context.size(); ++i) wider += r.context[i] + " ";
    wider = fakeFolded(wider + r.partial);
    const std::set<std::string> shown(r.shown.begin(), r.shown.end());
    const auto currentWords = fakeWords(current);
    LookaheadAnswer out;

    // Verse: a reference said, else a reading signal with the words of a verse, else the next verse.
    const auto references = BibleReferenceParser::references(last + " " + r.partial);
    // A spoken reference settles the verse, and only the first one counts. If the running order
    // has it, the proposal carries that entry's ids; otherwise it carries the reference as text,
    // with slightly lower confidence.
    if (!references.empty()) {
        const BibleReference reference = references.front().normalized();
        const auto matches = runningOrder.matchesFor(reference);
        if (!matches.empty()) {
            out.verse = fakeProposal(Cue::Candidate(matches.front().entryID, matches.front().partID, {}, {}, 0.85),
                                     "Stelle angesagt");
        } else {
            out.verse = fakeProposal(Cue::Candidate({}, {}, reference.description(), {}, 0.8), "Stelle angesagt");
        }
    } else {
        std::optional<std::string_view> signal = fakeSignal(current, verseSignals);
        static const text::Regex verseNumber(R"(\bvers \d)");
        if (!signal && verseNumber.contains(current)) signal = "vers";
        if (signal) {
            // Sets, so a repeated word counts once, and only words of five or more characters, so
            // that short ones such as "und" do not create an overlap.
            std::set<std::string> spoken;
            for (auto& w : fakeWords(wider))
                if (fakeLength(w) > 4) spoken.insert(w);
            const RunningOrder::Passage* best = nullptr;
            std::size_t bestOverlap = 0;
            // Kept in a local because best points into it until the proposal is built.
            const auto places = runningOrder.passages();
            for (const auto& place : places) {
                const auto wording = verseText ? verseText(place.reference) : std::nullopt;
                // Without a verseText function every passage is skipped, best stays null and the
                // next verse is proposed instead.
                if (!wording) continue;
                std::set<std::string> verse;
                for (auto& w : fakeWords(fakeFolded(*wording)))
                    if (fakeLength(w) > 4) verse.insert(w);
                std::size_t overlap = 0;
                for (const auto& w : verse) overlap += spoken.count(w);
                // Strictly greater, so a tie keeps the earlier passage: overlaps of 1, 3 and 3
                // pick the second. The first passage with wording is taken even at 0, which the
                // minimum of two below then rejects.
                if (!best || overlap > bestOverlap) {
                    best = &place;
                    bestOverlap = overlap;
                }
            }
            if (best && bestOverlap >= 2) {
                out.verse = fakeProposal(Cue::Candidate(best->entryID, best->partID, {}, {}, 0.65),
                                         fakeQuoted(*signal) + ", Wörter passen");
            } else {
                // Entries already shown are skipped only in this fallback; a match by reference or
                // wording can propose one again. If all have been shown, the verse stays unset.
                for (const auto& entry : runningOrder.verse()) {
                    if (shown.count(entry.id)) continue;
                    out.verse = fakeProposal(Cue::Candidate(entry.id, {}, {}, {}, 0.5),
                                             fakeQuoted(*signal) + ", nächster Vers");
                    break;
                }
            }
        }
    }

    // Speaker: a handover signal, with the name said or the next name entry.
    const auto speakerSignal = fakeSignal(current, speakerSignals);
    std::set<std::string> spokenNames;
    for (const auto& w : currentWords) spokenNames.insert(fakeSquashed(w));
    const auto names = runningOrder.names();
    const RunningOrder::Entry* named = nullptr;
    for (const auto& entry : names) {
        for (const auto& word : fakeWords(fakeFolded(entry.name.value_or("")))) {
            const std::string n = fakeSquashed(word);
            // Measured after squashing, so very short name parts cannot identify an entry.
            if (fakeLength(n) <= 2) continue;
            bool hit = spokenNames.count(n) > 0;
            // Also accepts a name at the end of a compound with at most six characters in front:
            // "pastormatias" hits "matias" (12 against 6 + 6), while a seven-letter prefix would
            // not.
            for (const auto& s : spokenNames)
                if (!hit && s.ends_with(n) && fakeLength(s) <= fakeLength(n) + 6) hit = true;
            if (hit) {
                // The first entry in running order wins, not the name spoken first. The pointer
                // refers into the local names list.
                named = &entry;
                break;
            }
        }
        if (named) break;
    }
    // A name without a handover signal proposes nothing, so merely mentioning someone does not
    // announce them. With both, the entry is proposed even if it was already shown.
    if (named) {
        if (speakerSignal) out.speaker = fakeProposal(Cue::Candidate(named->id, {}, {}, {}, 0.9), "Übergabe mit Namen");
    } else if (speakerSignal) {
        for (const auto& entry : names) {
            if (shown.count(entry.id)) continue;
            out.speaker = fakeProposal(Cue::Candidate(entry.id, {}, {}, {}, 0.5), fakeQuoted(*speakerSignal));
            break;
        }
    }

    // Announcement: a title word said (the same first seven letters).
    for (const auto& entry : runningOrder.announcements()) {
        if (shown.count(entry.id)) continue;
        bool hit = false;
        for (const auto& title : fakeWords(fakeFolded(entry.title.value_or("")))) {
            if (fakeLength(title) < 6 || title == "kelvane") continue;
            // For "gemeindefest" this is "gemeind", so a spoken "gemeindeabend" hits as well. A
            // six-letter title word stays whole and must open the spoken word, as "brunch" does in
            // "brunchbuffet".
            const std::string t7 = fakePrefix(title, 7);
            for (const auto& w : currentWords) {
                if (w.starts_with(t7) || (title.starts_with(fakePrefix(w, 7)) && fakeLength(w) > 6)) {
                    hit = true;
                    break;
                }
            }
            if (hit) break;
        }
        // The first matching entry not yet shown ends the search, so at most one announcement is
        // proposed.
        if (hit) {
            out.announcement = fakeProposal(Cue::Candidate(entry.id, {}, {}, {}, 0.6), "Titelwort genannt");
            break;
        }
    }
    return out;
}

} // namespace kelvane
