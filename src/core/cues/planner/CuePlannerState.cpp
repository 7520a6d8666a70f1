/*
 * Keeps the planner's lasting state consistent: the prompt texts and lookup data derived from the
 * running order, the speech heard so far, the active cues and the shown entries. A new running
 * order, a jump, a pause or a restart first ends the active cues, then clears what no longer
 * holds, and hands the ended cues back to the caller. The cue director's state is dropped only
 * after that, because ending a cue can itself raise a wish for the director. The queries for cues,
 * shown ids and screen matches read this state without changing it.
 */
#include <algorithm>

#include "core/cues/LookaheadPrompt.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/running_order/ScreenMatcher.hpp"

namespace kelvane {

namespace {

// The higher rank wins when wishes compete in wantCueDirector. The three triggers of rank 2 tie,
// so whichever of them came first stays.
int plannerTriggerRank(CueDirectorRequest::Trigger trigger)
{
    switch (trigger) {
    case CueDirectorRequest::Trigger::pacer: return 0;
    case CueDirectorRequest::Trigger::sentenceEnd: return 1;
    case CueDirectorRequest::Trigger::passage:
    case CueDirectorRequest::Trigger::overlay:
    case CueDirectorRequest::Trigger::hunch: return 2;
    }
    return 0;
}

std::string plannerCueDirectorStable(const RunningOrder& runningOrder, const RunningOrder::VerseStart& verseStart,
                                     const std::vector<std::string>& liedablauf, std::string_view congregation)
{
    return CueDirectorPrompt::stable(runningOrder.compactLines(verseStart, 45), congregation) +
           CueDirectorPrompt::liedablauf(liedablauf);
}

} // namespace

// The settings are clamped before they are used. Both prompt texts are built from the members,
// since runningOrder_ and verseStart_ have already been moved from when the body runs.
CuePlanner::CuePlanner(const LookaheadSettings& settings_, RunningOrder runningOrder_,
                       RunningOrder::VerseStart verseStart_)
    : settings(settings_.clamped()), runningOrder(std::move(runningOrder_)), verseStart(std::move(verseStart_)),
      cueDirectorPacing(settings.cueDirectorPacing)
{
    stablePrompt = LookaheadPrompt::stable(runningOrder.compactLines(verseStart, 12), settings.congregation);
    cueDirectorStable = plannerCueDirectorStable(runningOrder, verseStart, liedablauf, settings.congregation);
    rebuildRunningOrderIndexes();
}

// Has to run after runningOrder is replaced and before the next transcript text is handled. The
// reading texts are stored first because rebuildReadIndex numbers their words.
void CuePlanner::rebuildRunningOrderIndexes()
{
    read = runningOrder.readAlongTexts();
    passages = runningOrder.passages();
    markerNames = nameWordsOf(runningOrder);
    const auto ids = runningOrder.headingIDs();
    headings.clear();
    // Stays -1 when the order has no name entry; otherwise the loop leaves the index of the last
    // one.
    lastName = -1;
    for (std::size_t i = 0; i < runningOrder.entries.size(); ++i) {
        const auto& e = runningOrder.entries[i];
        if (ids.contains(e.id)) headings.push_back(e);
        if (e.art == RunningOrderKind::name) lastName = static_cast<int>(i);
    }
    numbers = runningOrder.headingNumbers();
    rebuildReadIndex();
}

// The congregation is the one setting that enters the prompt texts, so only its change rebuilds
// them. The old value is copied before settings is overwritten, or there would be nothing to
// compare with.
void CuePlanner::setSettings(const LookaheadSettings& s)
{
    const std::string congregation = settings.congregation;
    settings = s.clamped();
    cueDirectorPacing.pacer = settings.cueDirectorPacing;
    if (settings.congregation != congregation) {
        stablePrompt = LookaheadPrompt::stable(runningOrder.compactLines(verseStart, 12), settings.congregation);
        cueDirectorStable = plannerCueDirectorStable(runningOrder, verseStart, liedablauf, settings.congregation);
    }
}

// These lines enter only the cue director's text, so stablePrompt stays as it is, and equal lines
// cost no rebuild.
void CuePlanner::setLiedablauf(std::vector<std::string> lines)
{
    if (lines == liedablauf) return;
    liedablauf = std::move(lines);
    cueDirectorStable = plannerCueDirectorStable(runningOrder, verseStart, liedablauf, settings.congregation);
}

// The cues end while the old order is still in place; then everything derived from it is rebuilt.
// The position is an index into the entries and could point at a different entry in the new order,
// so it is forgotten.
CuePlanner::Cues CuePlanner::setRunningOrder(RunningOrder a, double now)
{
    Cues result = endAll("Ablauf geändert", now);
    runningOrder = std::move(a);
    // Entries that survive the swap stay marked as shown; ids the new order cannot resolve are
    // dropped.
    std::erase_if(shown, [&](const std::string& id) { return runningOrder.entryByID(id) == nullptr; });
    std::erase_if(shownParts, [&](const std::string& id) { return runningOrder.entryByID(id) == nullptr; });
    stablePrompt = LookaheadPrompt::stable(runningOrder.compactLines(verseStart, 12), settings.congregation);
    cueDirectorStable = plannerCueDirectorStable(runningOrder, verseStart, liedablauf, settings.congregation);
    rebuildRunningOrderIndexes();
    position.reset();
    point.reset();
    // The slide on the screen is still the same, but its matches were computed against the old
    // order.
    if (screenState) screenState->candidates = ScreenMatcher::candidates(screenState->slide, runningOrder);
    screenConfirmed.reset();
    resetCueDirector();
    return result;
}

// Leaves finalWords alone, because requests depend on the growth of the count and the callers
// decide where counting resumes. Clearing inFlight keeps a request from before the break from
// holding back the next one.
void CuePlanner::clearSpeech()
{
    context.clear();
    spoken.clear();
    spokenWords.clear();
    lastPartialIDs.clear();
    history.clear();
    partialText.clear();
    partialWords = 0;
    inFlight.reset();
    lastVoice.reset();
    lastChapter.reset();
    point.reset();
    lastMarkerAt = minusInfinity;
}

// Goes further than seek: it also forgets what was shown and sets the word counts and the sequence
// number back to zero.
CuePlanner::Cues CuePlanner::reset(double now)
{
    Cues result = endAll("Sitzung neu", now);
    clearSpeech();
    finalWords = 0;
    lastCallWords = 0;
    lastCallAt = minusInfinity;
    latestSeq = 0;
    shown.clear();
    shownParts.clear();
    shownAt.clear();
    expiredAt.clear();
    sureAt.clear();
    position.reset();
    notAllowedSince.reset();
    screenConfirmed.reset();
    resetCueDirector();
    for (auto& c : song.finish("Sitzung neu", now, latestSeq)) result.push_back(std::move(c));
    return result;
}

// Shown entries stay known after a jump. A jump backwards also forgets the position, so distance
// ranks by plain order until a new one is set.
CuePlanner::Cues CuePlanner::seek(double now, bool backwards)
{
    Cues result = endAll("Gesprungen", now);
    clearSpeech();
    // Only words after the jump count: with finalWords at 240 and minNewWords at 8, the next
    // request needs a total of 248. The infinite past in lastCallAt lifts the minimum interval at
    // the same time.
    lastCallWords = finalWords;
    lastCallAt = minusInfinity;
    expiredAt.clear();
    if (backwards) {
        sureAt.clear();
        position.reset();
        notAllowedSince.reset();
        hadSpeech = false;
    }
    screenConfirmed.reset();
    resetCueDirector();
    for (auto& c : song.finish("Gesprungen", now, latestSeq)) result.push_back(std::move(c));
    return result;
}

// A second call returns nothing, as the first has already ended the cues. The director is reset
// after endAll, which would otherwise leave an overlay wish behind for each ended sure cue.
CuePlanner::Cues CuePlanner::pause(double now)
{
    if (paused) return {};
    Cues result = endAll("KI-Regie pausiert", now);
    paused = true;
    clearSpeech();
    resetCueDirector();
    for (auto& c : song.finish("KI-Regie pausiert", now, latestSeq)) result.push_back(std::move(c));
    return result;
}

// Cues ended by the pause are not restored. Levelling lastCallWords with finalWords makes the next
// request wait for new speech.
CuePlanner::Cues CuePlanner::resume(double)
{
    if (!paused) return {};
    paused = false;
    lastCallWords = finalWords;
    lastCallAt = minusInfinity;
    inFlight.reset();
    resetCueDirector();
    return {};
}

std::int64_t CuePlanner::stableTokens() const { return LookaheadPrompt::tokens(stablePrompt); }

std::int64_t CuePlanner::cueDirectorStableTokens() const { return LookaheadPrompt::tokens(cueDirectorStable); }

// The song cue is kept outside active, hence the extra slot and the separate append.
CuePlanner::Cues CuePlanner::activeCues() const
{
    Cues out;
    out.reserve(active.size() + 1);
    for (const auto& a : active) out.push_back(a.cue);
    if (song.cue()) out.push_back(*song.cue());
    return out;
}

// A verse entry with three parts of which two were shown yields those two part ids, in part order;
// once all three were shown, it yields the entry id instead.
std::vector<std::string> CuePlanner::shownIDs() const
{
    std::vector<std::string> out;
    for (const auto& id : shown) {
        const RunningOrder::Entry* e = runningOrder.entryByID(id);
        if (e && e->art == RunningOrderKind::verse && e->parts && !e->parts->empty()) {
            const bool all = std::all_of(e->parts->begin(), e->parts->end(),
                                         [&](const RunningOrder::Part& t) { return shownParts.contains(t.id); });
            if (!all) {
                for (const auto& t : *e->parts)
                    if (shownParts.contains(t.id)) out.push_back(t.id);
                continue;
            }
        }
        out.push_back(id);
    }
    return out;
}

// A given partID decides alone. Otherwise id is tried as a part first and then as an entry; an id
// the order cannot resolve is searched for unchanged.
bool CuePlanner::isShown(const std::optional<std::string>& id, const std::optional<std::string>& partID) const
{
    if (!id) return false;
    if (partID) return shownParts.contains(*partID);
    if (shownParts.contains(*id)) return true;
    const RunningOrder::Entry* e = runningOrder.entryByID(*id);
    const std::string& entryID = e ? e->id : *id;
    return std::find(shown.begin(), shown.end(), entryID) != shown.end();
}

std::optional<ScreenMatch> CuePlanner::screenMatch() const
{
    if (!screenState) return std::nullopt;
    return bestMatch(screenState->candidates);
}

std::optional<ScreenSlide> CuePlanner::screenSlide() const
{
    if (!screenState) return std::nullopt;
    return screenState->slide;
}

std::size_t CuePlanner::entryIndex(std::string_view id) const { return runningOrder.index(id).value_or(0); }

// Ranks entries for bestMatch, smaller being better: ahead of the position, then the position
// itself, then behind it. At position 4, entry 6 gets 2, entry 4 gets 500 and entry 3 gets 1001.
// The bands stay apart as long as an entry is less than 500 places ahead. Without a position the
// earliest entry wins.
std::size_t CuePlanner::distance(std::size_t n) const
{
    if (!position) return n + 1;
    const std::size_t p = *position;
    if (n > p) return n - p;
    if (n == p) return 500;
    return 1000 + p - n;
}

// Takes the first candidate's confidence as the top and treats all within 0.03 of it as tied; 1e-9
// absorbs rounding. With 0.90, 0.88 and 0.86 the first two tie. Among ties an entry not yet shown
// beats a shown one, then the smaller distance wins, and an equal rank keeps the earlier
// candidate.
std::optional<ScreenMatch> CuePlanner::bestMatch(const std::vector<ScreenMatch>& candidates) const
{
    if (candidates.empty()) return std::nullopt;
    const double first = candidates.front().confidence;
    std::vector<const ScreenMatch*> ties;
    for (const auto& c : candidates)
        if (c.confidence >= first - 0.03 - 1e-9) ties.push_back(&c);
    if (ties.size() == 1) return *ties.front();
    const ScreenMatch* best = ties.front();
    bool bestShown = isShown(best->id, std::nullopt);
    std::size_t bestRank = distance(entryIndex(best->id));
    for (std::size_t i = 1; i < ties.size(); ++i) {
        const ScreenMatch* c = ties[i];
        const bool cShown = isShown(c->id, std::nullopt);
        const std::size_t rank = distance(entryIndex(c->id));
        if ((bestShown && !cShown) || (bestShown == cShown && rank < bestRank)) {
            best = c;
            bestShown = cShown;
            bestRank = rank;
        }
    }
    return *best;
}

// Needs a valid index and shifts the cues behind it. Ending a sure cue asks for the cue director,
// unless the reason starts with "Regie".
Cue CuePlanner::endCue(std::size_t at, const std::string& reason, double now)
{
    Active record = std::move(active[at]);
    if (record.cue.level == Cue::Level::sure && !reason.starts_with("Regie"))
        wantCueDirector(CueDirectorRequest::Trigger::overlay);
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(at));
    Cue out = std::move(record.cue);
    out.level = Cue::Level::over;
    out.reason = reason;
    out.seq = latestSeq;
    out.t = now;
    return out;
}

CuePlanner::Cues CuePlanner::endAll(const std::string& reason, double now)
{
    Cues out;
    out.reserve(active.size());
    // Walking from the back keeps the remaining indexes valid while endCue erases; the reversal
    // restores the order of active.
    for (std::size_t i = active.size(); i-- > 0;) out.push_back(endCue(i, reason, now));
    std::reverse(out.begin(), out.end());
    return out;
}

// Holds a single pending wish. A weaker or equal trigger never replaces it, so a sentence end
// cannot displace a passage.
void CuePlanner::wantCueDirector(CueDirectorRequest::Trigger trigger)
{
    if (!settings.cueDirectorThinker) return;
    if (!cueDirectorWanted || plannerTriggerRank(trigger) > plannerTriggerRank(*cueDirectorWanted))
        cueDirectorWanted = trigger;
}

void CuePlanner::resetCueDirector()
{
    cueDirectorPacing.reset();
    cueDirectorWanted.reset();
    lastPlan.reset();
    held.clear();
    scheduled.clear();
    armed.clear();
    suppressed.clear();
    lastMarkers.clear();
}

// readIDs, readCols and readProgress run parallel to read, index by index. Every text is numbered
// before the first columns are computed from the vocabulary, and progress starts over.
void CuePlanner::rebuildReadIndex()
{
    readIDs.clear();
    readCols.clear();
    readIDs.reserve(read.size());
    readCols.reserve(read.size());
    for (const auto& t : read) readIDs.push_back(vocab.idsOf(t.words));
    for (const auto& t : read) readCols.push_back(table.columnsFor(t.words, vocab));
    readProgress.assign(read.size(), {});
}

// Returns ids valid in the current vocabulary. A vocabulary smaller than before the call reveals
// that it was emptied, so everything holding ids is rebuilt and the words are numbered again at
// the end.
std::vector<int> CuePlanner::wordIDs(const std::vector<std::string>& words)
{
    const std::size_t before = vocab.words.size();
    std::vector<int> ids = vocab.idsOf(words);
    if (vocab.words.size() >= before) return ids;
    // The vocabulary was emptied on the way: the table's columns and every kept id refer to
    // the old numbering.
    vocab = ReadAlong::Vocab{};
    table = ReadAlong::Table{};
    rebuildReadIndex();
    // Old ids cannot be translated, which is why spokenWords keeps the words themselves beside
    // spoken.
    spoken = vocab.idsOf(spokenWords);
    lastPartialIDs.clear();
    return vocab.idsOf(words);
}

std::int64_t CuePlanner::takeCueID() { return nextCueID++; }

} // namespace kelvane
