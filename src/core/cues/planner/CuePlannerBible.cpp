/*
 * Turns named or quoted Bible verses into cues for the running order. mentions takes references
 * that are already parsed, or else completes a loose "Kapitel 5" or "Vers 3" from lastChapter, the
 * verse cue on air and the running order; quotation starts from a recognized quote. Both look the
 * normalized reference up in passages, settle on a match and hand a candidate to raiseSure, or
 * from mentions to propose when the choice stays open. lastChapter is the memory carried from call
 * to call, and it counts for chapterMemory after its time stamp.
 */
#include <algorithm>
#include <charconv>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Group 1 is the verse, group 2 an optional end after a dash or "bis", so "Vers 3 bis 5" gives 3
// and 5. The lookarounds refuse matches inside longer words or numbers: "Vers 1234" does not match
// at all instead of yielding 123.
const text::Regex& bibleVersePattern()
{
    static const text::Regex pattern(
        "(?<![\\p{L}\\d])verse?\\s+(\\d{1,3})(?:\\s*(?:[-\\u2013\\u2011]|bis)\\s*(\\d{1,3}))?(?![\\d\\p{L}])",
        text::RegexOptions{.caseInsensitive = true});
    return pattern;
}

// Groups are chapter, verse and end verse: "Kapitel 3, Vers 16-18" gives 3, 16 and 18. A bare
// "Kapitel 3" also matches and leaves groups 2 and 3 unset.
const text::Regex& bibleChapterPattern()
{
    static const text::Regex pattern("(?<![\\p{L}\\d])kapitel\\s+(\\d{1,3})(?:\\s*,?\\s*verse?\\s+(\\d{1,3})(?:\\s*(?:["
                                     "-\\u2013\\u2011]|bis)\\s*(\\d{1,3}))?)?(?![\\d\\p{L}])",
                                     text::RegexOptions{.caseInsensitive = true});
    return pattern;
}

// Yields nothing for a group that took no part in the match, so optional verses can be passed on
// unchecked. searched must be the same text the match was found in.
std::optional<int> bibleNumber(const text::Regex::Match& m, std::string_view searched, std::size_t group)
{
    if (group >= m.groups.size() || !m.groups[group]) return std::nullopt;
    const auto digits = *m.group(searched, group);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Collapses a range that ends where it starts, so "Vers 5 bis 5" becomes the single verse 5.
BibleReference bibleReferenceOf(const std::string& book, int chapter, int verse, std::optional<int> verseEnd)
{
    if (verseEnd == verse) verseEnd.reset();
    return BibleReference(book, chapter, verse, verseEnd);
}

} // namespace

const text::Regex& CuePlanner::versePattern() { return bibleVersePattern(); }

std::vector<RunningOrder::Match> CuePlanner::entriesMatching(const BibleReference& reference) const
{
    return RunningOrder::matchesFor(passages, reference);
}

// Prefers the passage of exactly this part and falls back to the entry's first listed passage, so
// an entry whose passages belong to parts is still found without a part. The pointer refers into
// passages and must not outlive a change to it.
const RunningOrder::Passage* CuePlanner::passageOf(const std::string& id,
                                                   const std::optional<std::string>& partID) const
{
    for (const auto& s : passages)
        if (s.entryID == id && s.partID == partID) return &s;
    for (const auto& s : passages)
        if (s.entryID == id) return &s;
    return nullptr;
}

// Searches from the back, so the last matching cue in active wins. Cues for verses outside the
// running order carry no id and are passed over; callers rely on this when they dereference the id
// of the first candidate.
std::optional<std::size_t> CuePlanner::verseOnAir() const
{
    for (std::size_t i = active.size(); i-- > 0;) {
        const auto& c = active[i].cue;
        if (c.art == Cue::Kind::verse && c.level == Cue::Level::sure && !c.candidates.empty() &&
            c.candidates.front().id)
            return i;
    }
    return std::nullopt;
}

CuePlanner::Cues CuePlanner::mentions(const std::vector<BibleReference>& references, std::string_view text,
                                      bool partial, double now)
{
    const std::string_view t = text::trim(text);
    std::vector<BibleReference> refs;
    for (const auto& r : references) {
        // While the sentence is still growing, a reference at its very end may be unfinished:
        // "3,1" can still become "3,16". It is held back until more text follows or the sentence
        // is final.
        if (partial) {
            const std::string_view matched = text::trimIf(r.matchedText, [](char32_t c) {
                return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u202F' || c == U'\u2009';
            });
            if (matched.empty() || t.ends_with(matched)) continue;
        }
        refs.push_back(r);
    }
    if (!refs.empty()) {
        // The last reference sets the context for later loose verses, while the first one decides
        // the cue below.
        lastChapter = Chapter{refs.back().book, refs.back().chapter, now};
    } else if (auto r = chapterMention(t, partial, now)) {
        refs.push_back(std::move(*r));
    } else if (const auto m = bibleVersePattern().find(t)) {
        // The same wait applies to a trailing verse number in partial text. This branch also runs
        // after a bare "Kapitel 5" earlier in the sentence, because chapterMention has by then
        // stored chapter 5 and returned nothing.
        if (!(partial && m->range().end >= t.size())) {
            if (const auto verse = bibleNumber(*m, t, 1))
                if (auto v = verseMention(*verse, bibleNumber(*m, t, 2), now)) refs.push_back(std::move(*v));
        }
    }
    if (refs.empty()) return {};
    const BibleReference& ref = refs.front();
    const BibleReference n = ref.normalized();
    const auto matches = entriesMatching(n);
    const auto best = bestPassageMatch(matches);
    if (ref.verseStart && best) {
        // A sure cue needs a verse plus an unambiguous target: either all matches lie in one
        // entry, or the best one is exact. Otherwise the matches are merely proposed.
        const bool oneEntry = std::all_of(matches.begin(), matches.end(),
                                          [&](const RunningOrder::Match& m) { return m.entryID == best->entryID; });
        if (oneEntry || best->exact) {
            std::optional<std::string> part = best->partID;
            // Without a part in the best match, the first match of the same entry that names one
            // supplies it, then the entry's own first part.
            if (!part)
                for (const auto& m : matches)
                    if (m.entryID == best->entryID && m.partID) {
                        part = m.partID;
                        break;
                    }
            if (!part)
                if (const RunningOrder::Entry* e = runningOrder.entryByID(best->entryID);
                    e && e->parts && !e->parts->empty())
                    part = e->parts->front().id;
            Cue::Candidate k(best->entryID, part, runningOrder.passage(best->entryID, part), std::nullopt, 1.0);
            return raiseSure(Cue::Kind::verse, std::move(k), Cue::Source::passage, "Stelle genannt", now);
        }
    }
    if (!matches.empty()) {
        Candidates list;
        for (const auto& m : matches) {
            // Passages already shown use up none of the three places. With four matches and the
            // first one shown, the second gets 0.7 and the other two 0.4.
            if (isShown(m.entryID, m.partID)) continue;
            if (list.size() >= 3) break;
            list.emplace_back(m.entryID, m.partID, runningOrder.passage(m.entryID, m.partID), std::nullopt,
                              list.empty() ? 0.7 : 0.4);
        }
        return propose(Cue::Kind::verse, std::move(list), "Kapitel genannt", Cue::Source::passage, now);
    }
    // A chapter alone that matches nothing raises no cue; a concrete verse does, with its
    // description as text and no entry id.
    if (!ref.verseStart) return {};
    Cue::Candidate k(std::nullopt, std::nullopt, n.description(), std::nullopt, 1.0);
    return raiseSure(Cue::Kind::verse, std::move(k), Cue::Source::passage, "Stelle genannt (nicht im Ablauf)", now);
}

// Supplies the missing book from the recently named chapter, or else from the verse on air.
// Without either, the chapter number is dropped and lastChapter stays as it was.
std::optional<BibleReference> CuePlanner::chapterMention(std::string_view text, bool partial, double now)
{
    const auto m = bibleChapterPattern().find(text);
    if (!m) return std::nullopt;
    if (partial && m->range().end >= text.size()) return std::nullopt;
    const auto chapter = bibleNumber(*m, text, 1);
    if (!chapter) return std::nullopt;
    std::optional<std::string> book;
    if (lastChapter && now - lastChapter->at <= chapterMemory) {
        book = lastChapter->book;
    } else if (const auto onAir = verseOnAir()) {
        const auto& first = active[*onAir].cue.candidates.front();
        if (const RunningOrder::Passage* s = passageOf(*first.id, first.partID)) book = s->reference.book;
    }
    if (!book) return std::nullopt;
    const auto verse = bibleNumber(*m, text, 2);
    const auto verseEnd = bibleNumber(*m, text, 3);
    // Stored before the verse check, so a chapter named alone still gives a later "Vers 3" its
    // context.
    lastChapter = Chapter{*book, *chapter, now};
    if (!verse) return std::nullopt;
    return bibleReferenceOf(*book, *chapter, *verse, verseEnd);
}

// Builds a list of candidate chapters in order of likelihood and takes the first in which the
// verse matches a passage of the running order.
std::optional<BibleReference> CuePlanner::verseMention(int verse, std::optional<int> verseEnd, double now)
{
    const bool haveR = lastChapter && now - lastChapter->at <= chapterMemory;
    std::optional<Chapter> v;
    double vCreated = 0;
    if (const auto onAir = verseOnAir()) {
        const auto& first = active[*onAir].cue.candidates.front();
        if (const RunningOrder::Passage* s = passageOf(*first.id, first.partID)) {
            v = Chapter{s->reference.book, s->reference.chapter, 0};
            vCreated = active[*onAir].created;
        }
    }
    std::vector<std::pair<std::string, int>> chapters;
    std::string book;
    if (haveR && v) {
        // Whichever is newer goes first. With a cue created at 100, a chapter named at 110 comes
        // before the one on air, while one named at 90 comes after it. The repeated entry is
        // harmless because the first hit returns.
        if (lastChapter->at >= vCreated) chapters.emplace_back(lastChapter->book, lastChapter->chapter);
        chapters.emplace_back(v->book, v->chapter);
        chapters.emplace_back(lastChapter->book, lastChapter->chapter);
        book = lastChapter->book;
    } else if (haveR) {
        chapters.emplace_back(lastChapter->book, lastChapter->chapter);
        book = lastChapter->book;
    } else if (v) {
        chapters.emplace_back(v->book, v->chapter);
        book = v->book;
    } else {
        return std::nullopt;
    }
    std::vector<std::pair<std::size_t, const RunningOrder::Entry*>> after, before;
    for (std::size_t i = 0; i < runningOrder.entries.size(); ++i) {
        const auto& e = runningOrder.entries[i];
        if (e.art != RunningOrderKind::verse) continue;
        // Upcoming entries come first, then earlier ones from near to far. With position 4 and
        // verse entries at 1, 4, 6 and 9, the order is 6, 9, 4, 1.
        if (!position || i > *position)
            after.emplace_back(i, &e);
        else
            before.emplace_back(i, &e);
    }
    std::reverse(before.begin(), before.end());
    after.insert(after.end(), before.begin(), before.end());
    for (const auto& [index, e] : after) {
        const RunningOrder::Passage* s = passageOf(e->id, std::nullopt);
        if (s && s->reference.book == book) chapters.emplace_back(book, s->reference.chapter);
    }
    for (const auto& [b, c] : chapters) {
        BibleReference ref = bibleReferenceOf(b, c, verse, verseEnd);
        if (entriesMatching(ref).empty()) continue;
        // Using the remembered chapter renews its time; a hit in another chapter leaves the memory
        // untouched.
        if (haveR && b == lastChapter->book && c == lastChapter->chapter) lastChapter->at = now;
        return ref;
    }
    // With no hit, a recently named chapter is still believed, even if the verse is not in the
    // running order. A chapter known just from the cue on air is not enough.
    if (!haveR) return std::nullopt;
    lastChapter->at = now;
    return bibleReferenceOf(lastChapter->book, lastChapter->chapter, verse, verseEnd);
}

// The first match sets the standard, so the order of the list matters: rivals must equal it in
// exactness and passage size. Among these, one not yet shown beats a shown one, then the smaller
// distance wins, and a tie keeps the earlier match.
std::optional<RunningOrder::Match> CuePlanner::bestPassageMatch(const std::vector<RunningOrder::Match>& matches) const
{
    if (matches.empty()) return std::nullopt;
    const bool exact = matches.front().exact;
    const int size = passageSize(matches.front().entryID, matches.front().partID);
    std::vector<const RunningOrder::Match*> top;
    for (const auto& m : matches)
        if (m.exact == exact && passageSize(m.entryID, m.partID) == size) top.push_back(&m);
    const RunningOrder::Match* best = top.front();
    bool bestShown = isShown(best->entryID, best->partID);
    std::size_t bestDistance = distance(entryIndex(best->entryID));
    for (std::size_t i = 1; i < top.size(); ++i) {
        const RunningOrder::Match* m = top[i];
        const bool shownNow = isShown(m->entryID, m->partID);
        const std::size_t d = distance(entryIndex(m->entryID));
        if ((!shownNow && bestShown) || (shownNow == bestShown && d < bestDistance)) {
            best = m;
            bestShown = shownNow;
            bestDistance = d;
        }
    }
    return *best;
}

// Counts verses inclusively: 16 to 18 is 3, a lone verse is 1. Whole chapters and unknown passages
// give 999, which ranks them as equally large.
int CuePlanner::passageSize(const std::string& id, const std::optional<std::string>& partID) const
{
    for (const auto& s : passages) {
        if (s.entryID != id || s.partID != partID) continue;
        if (!s.reference.verseStart) return 999;
        return s.reference.verseEnd.value_or(*s.reference.verseStart) - *s.reference.verseStart + 1;
    }
    return 999;
}

std::optional<std::size_t> CuePlanner::sureVerseIndex(const std::optional<std::string>& id) const
{
    // Without this check an empty id would equal the empty id of a cue for a verse outside the
    // running order.
    if (!id) return std::nullopt;
    for (std::size_t i = 0; i < active.size(); ++i) {
        const auto& c = active[i].cue;
        if (c.art == Cue::Kind::verse && c.level == Cue::Level::sure && !c.candidates.empty() &&
            c.candidates.front().id == id)
            return i;
    }
    return std::nullopt;
}

// A missing part counts as the first one, index 0. An unknown part or an entry without parts has
// no index, so callers cannot compare positions then.
std::optional<std::size_t> CuePlanner::partIndex(const std::optional<std::string>& id,
                                                 const std::optional<std::string>& partID) const
{
    if (!id) return std::nullopt;
    const RunningOrder::Entry* e = runningOrder.entryByID(*id);
    if (!e || !e->parts || e->parts->empty()) return std::nullopt;
    if (!partID) return 0;
    for (std::size_t i = 0; i < e->parts->size(); ++i)
        if ((*e->parts)[i].id == *partID) return i;
    return std::nullopt;
}

CuePlanner::Cues CuePlanner::quotation(const BibleReference& quote, double now)
{
    const BibleReference n = quote.normalized();
    const auto matches = entriesMatching(n);
    std::optional<std::string> current;
    if (const auto onAir = verseOnAir()) current = active[*onAir].cue.candidates.front().id;
    std::optional<RunningOrder::Match> chosen;
    // The entry on air has priority when the quote fits several entries, which avoids a jump to
    // another entry with the same verse.
    for (const auto& m : matches)
        if (current && m.entryID == *current) {
            chosen = m;
            break;
        }
    if (!chosen) chosen = bestPassageMatch(matches);
    Cue::Candidate k = chosen ? Cue::Candidate(chosen->entryID, chosen->partID,
                                               runningOrder.passage(chosen->entryID, chosen->partID), std::nullopt, 1.0)
                              : Cue::Candidate(std::nullopt, std::nullopt, n.description(), std::nullopt, 1.0);
    if (k.id) {
        if (const auto at = sureVerseIndex(k.id)) {
            Active& record = active[*at];
            const auto& first = record.cue.candidates.front();
            const auto onAirPart = partIndex(k.id, first.partID);
            const auto quotedPart = partIndex(k.id, k.partID);
            // Shortly after teilwechselAt, a quote from an earlier part of the same entry does not
            // pull the cue back. With part index 1 on air and 0 quoted, the cue is just confirmed
            // and no new one is raised.
            if (record.teilwechselAt && now - *record.teilwechselAt <= teilwechselHold && onAirPart && quotedPart &&
                *quotedPart < *onAirPart) {
                record.confirmedAt = now;
                record.sentencesSince = 0;
                return {};
            }
        }
    }
    return raiseSure(Cue::Kind::verse, std::move(k), Cue::Source::quote, "Vers wörtlich erkannt", now);
}

} // namespace kelvane
