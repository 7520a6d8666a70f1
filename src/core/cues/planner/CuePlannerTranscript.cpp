/*
 * Turns live transcript text into cues and, when one is due, into a lookahead request. Partial
 * text replaces the previous partial, while a finished sentence is appended to the context, the
 * spoken words and the word count. Both paths run the detectors first and build the request last,
 * so it already reflects the cues they have just raised. Markers, short strings for references,
 * verse mentions and names, show whether a passage is new or was already seen in the preceding
 * partial.
 */
#include <cstdio>
#include <unordered_set>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/LookaheadPrompt.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

void transcriptAppend(CuePlanner::Cues& into, CuePlanner::Cues more)
{
    for (auto& c : more) into.push_back(std::move(c));
}

// Drops the oldest items: seven with a count of five lose the first two, and a shorter list stays
// untouched.
template <class T> void transcriptKeepLast(std::vector<T>& list, std::size_t count)
{
    if (list.size() > count) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - count));
}

// Runs of letters; the folded text keeps digits as words of their own.
std::unordered_set<std::string> transcriptLetterRuns(std::string_view f)
{
    std::unordered_set<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < f.size();) {
        const auto d = text::decodeAt(f, i);
        if (text::isLetter(d.codePoint)) {
            current.append(f.substr(i, d.length));
        } else if (!current.empty()) {
            out.insert(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before the next run is
            // collected.
            current.clear();
        }
        i += d.length;
    }
    if (!current.empty()) out.insert(std::move(current));
    return out;
}

const char* transcriptArtWord(Cue::Kind art)
{
    switch (art) {
    case Cue::Kind::verse: return "vers";
    case Cue::Kind::speaker: return "sprecher";
    case Cue::Kind::announcement: return "ansage";
    case Cue::Kind::song: return "lied";
    }
    return "vers";
}

} // namespace

// Leaves context, spoken and finalWords alone, since the same words come again in the finished
// sentence. Returns an empty result while not allowed or paused.
CuePlanner::Intake CuePlanner::partial(std::string_view text, double now)
{
    if (!allowed || paused) return {};
    Intake out;
    partialText = std::string(text);
    partialWords = static_cast<std::int64_t>(wordCount(text));
    const auto references = BibleReferenceParser::references(text);
    transcriptAppend(out.cues, mentions(references, text, true, now));
    transcriptAppend(out.cues, introduction(text, true, now));
    transcriptAppend(out.cues, sermonPoint(text, true, now));
    std::vector<std::string> w;
    if (!read.empty()) w = ReadAlong::words(text);
    std::vector<int> ids = wordIDs(w);
    // A partial that yields the same word ids as the last one brings nothing new for reading
    // along. Without reading texts no words are split off at all.
    if (ids != lastPartialIDs) {
        lastPartialIDs = ids;
        transcriptAppend(out.cues, readAlong(ids, w, now));
    }
    if (settings.cueDirectorThinker) {
        // One marker absent from the previous partial is enough to ask for the cue director. The
        // set is then replaced, so a marker that stays in the text does not ask again.
        auto m = markersOf(text, references);
        for (const auto& marker : m)
            if (!lastMarkers.contains(marker)) {
                wantCueDirector(CueDirectorRequest::Trigger::passage);
                break;
            }
        lastMarkers = std::move(m);
        transcriptAppend(out.cues, readingAnnounced(text, now));
    }
    transcriptAppend(out.cues, slideRead(now));
    out.request = makeRequest(LookaheadRequest::Trigger::partial, now);
    return out;
}

CuePlanner::Intake CuePlanner::sentence(std::int64_t seq, std::string_view text,
                                        const std::vector<BibleReference>& references,
                                        const std::optional<BibleReference>& quote, double now)
{
    // Done before the early return, so cues ended later carry the newest number even if this
    // sentence is ignored. The maximum keeps a late sentence from lowering it.
    latestSeq = std::max(latestSeq, seq);
    if (!allowed || paused) return {};
    Intake out;
    history.push_back(Sentence{now, std::string(text)});
    // The sweep runs only once the oldest sentence is more than 80 seconds old, not with every
    // sentence. The list cannot be empty here, as a sentence was just added.
    if (now - history.front().t > 80)
        std::erase_if(history, [&](const Sentence& s) { return now - s.t > historySeconds; });
    if (settings.cueDirectorThinker) {
        // References or a quote always count as a passage. Other markers count only if the last
        // partial did not have them; a sentence that merely confirms them asks with the weaker
        // sentenceEnd.
        bool passage = !references.empty() || quote.has_value();
        if (!passage)
            for (const auto& marker : markersOf(text, BibleReferenceParser::references(text)))
                if (!lastMarkers.contains(marker)) {
                    passage = true;
                    break;
                }
        wantCueDirector(passage ? CueDirectorRequest::Trigger::passage : CueDirectorRequest::Trigger::sentenceEnd);
        lastMarkers.clear();
    }
    context.emplace_back(text);
    transcriptKeepLast(context, maxContextSentences);
    finalWords += static_cast<std::int64_t>(wordCount(text));
    // The finished words are now in finalWords; keeping the partial count would count the sentence
    // twice.
    partialWords = 0;
    partialText.clear();
    // Runs before the detectors, so a verse cue raised by this very sentence does not count it.
    for (auto& a : active)
        if (a.cue.art == Cue::Kind::verse && a.cue.level == Cue::Level::sure) ++a.sentencesSince;
    if (quote)
        transcriptAppend(out.cues, quotation(*quote, now));
    else
        transcriptAppend(out.cues, mentions(references, text, false, now));
    transcriptAppend(out.cues, introduction(text, false, now));
    transcriptAppend(out.cues, sermonPoint(text, false, now));
    const auto w = ReadAlong::words(text);
    // The ids have to be taken before spokenWords grows. If wordIDs renumbers, it rebuilds spoken
    // from spokenWords, and this sentence would otherwise end up in spoken twice.
    for (const int id : wordIDs(w)) spoken.push_back(id);
    for (const auto& word : w) spokenWords.push_back(word);
    lastPartialIDs.clear();
    // Both lists are cut to the same window so that they keep describing the same words.
    transcriptKeepLast(spoken, spokenWindow);
    transcriptKeepLast(spokenWords, spokenWindow);
    // The sentence is already part of spoken, so no partial words are passed along.
    transcriptAppend(out.cues, readAlong({}, {}, now));
    if (settings.cueDirectorThinker) transcriptAppend(out.cues, readingAnnounced(text, now));
    transcriptAppend(out.cues, slideRead(now));
    out.request = makeRequest(LookaheadRequest::Trigger::sentenceEnd, now);
    return out;
}

// Allows one open request at a time and gives up on it after inFlightTimeout. A returned request
// counts as sent at once: it takes an id, blocks further ones and restarts both the word count and
// the interval.
std::optional<LookaheadRequest> CuePlanner::makeRequest(LookaheadRequest::Trigger trigger, double now)
{
    if (!settings.enabled || !allowed || paused || !clientAvailable || runningOrder.isEmpty()) return std::nullopt;
    if (inFlight) {
        if (now - inFlightSince > inFlightTimeout)
            inFlight.reset();
        else
            return std::nullopt;
    }
    const std::int64_t total = finalWords + partialWords;
    // Both limits must be met. After a call at 112 words with minNewWords at 8, the next one needs
    // a total of 120 and minInterval since that call.
    if (total - lastCallWords < settings.minNewWords || now - lastCallAt < settings.minInterval) return std::nullopt;
    const std::int64_t id = nextRequestID++;
    lastCallWords = total;
    lastCallAt = now;
    inFlight = id;
    inFlightSince = now;
    std::vector<std::string> expected;
    for (const auto& a : active) {
        if (a.cue.level == Cue::Level::over || a.cue.candidates.empty()) continue;
        const auto& k = a.cue.candidates.front();
        // The most specific label available wins: part, entry, passage, then name. A sure verse
        // cue for part p2 with confidence 0.874 becomes "vers p2 sicher 0.87".
        const std::string label = k.partID ? *k.partID : k.id ? *k.id : k.passage ? *k.passage : k.name ? *k.name : "?";
        char confidence[32];
        std::snprintf(confidence, sizeof confidence, "%.2f", k.confidence);
        expected.push_back(std::string(transcriptArtWord(a.cue.art)) + " " + label + " " +
                           (a.cue.level == Cue::Level::sure ? "sicher" : "vorahnung") + " " + confidence);
    }
    LookaheadRequest request;
    request.id = id;
    request.at = now;
    request.trigger = trigger;
    request.words = total;
    request.context = context;
    request.partial = partialText;
    request.shown = shownIDs();
    request.expected = std::move(expected);
    request.stable = stablePrompt;
    // Built from the request's own fields, so they have to be filled before this.
    request.volatileText =
        LookaheadPrompt::volatileText(request.context, request.partial, request.shown, request.expected);
    return request;
}

// Words under four code points, such as "von", are left out because they would match ordinary
// speech. A name with no longer word gets no entry.
std::vector<CuePlanner::NameWords> CuePlanner::nameWordsOf(const RunningOrder& runningOrder)
{
    std::vector<NameWords> out;
    for (const auto& e : runningOrder.entries) {
        if (e.art != RunningOrderKind::name || !e.name) continue;
        NameWords n{e.id, {}};
        for (auto& w : splitOnSpaces(foldedLower(*e.name)))
            if (text::codePointCount(w) >= 4) n.words.push_back(std::move(w));
        if (!n.words.empty()) out.push_back(std::move(n));
    }
    return out;
}

// The set merges repeated mentions. Names match on whole letter runs, with text and names folded
// the same way, and one matching word is enough for a name.
std::set<std::string> CuePlanner::markersWith(std::string_view text, const std::vector<BibleReference>& references,
                                              const std::vector<NameWords>& names)
{
    std::set<std::string> out;
    for (const auto& r : references) out.insert(r.normalized().description());
    const std::string f = foldedLower(text);
    for (const auto& m : versePattern().findAll(f)) out.insert("vers " + std::string(*m.group(f, 1)));
    const auto words = transcriptLetterRuns(f);
    for (const auto& n : names)
        for (const auto& w : n.words)
            if (words.contains(w)) {
                out.insert("name " + n.id);
                break;
            }
    return out;
}

// Derives the names from the given order on each call, whereas markersOf uses the list cached in
// markerNames.
std::set<std::string> CuePlanner::markers(std::string_view text, const RunningOrder& runningOrder)
{
    return markersWith(text, BibleReferenceParser::references(text), nameWordsOf(runningOrder));
}

std::set<std::string> CuePlanner::markersOf(std::string_view text, const std::vector<BibleReference>& references) const
{
    return markersWith(text, references, markerNames);
}

} // namespace kelvane
