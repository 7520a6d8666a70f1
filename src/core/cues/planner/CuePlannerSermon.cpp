/*
 * Follows the spoken text and raises cues from what is heard, without waiting for the director.
 * sermonPoint joins an announced point with its title, readAlong aligns the last spoken words with
 * the texts of the running order, slideRead confirms what is on the screen, and readingAnnounced
 * picks up verses that cueDirector has armed. All of them put cues into active through propose,
 * proposeTimed or raiseSure. switchPart instead changes the verse on air in place and needs a
 * valid index into active.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "core/cues/ReadingAnnouncements.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/running_order/ScreenMatcher.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// The last `count` code points of a text.
std::string sermonLastCodePoints(std::string_view s, std::size_t count)
{
    // Steps back one whole code point at a time, so the cut never falls inside a multi-byte
    // character. A shorter text is returned complete.
    std::size_t at = s.size();
    for (std::size_t n = 0; n < count && at > 0; ++n) at -= text::decodeBefore(s, at).length;
    return std::string(s.substr(at));
}

long sermonPercent(double share) { return std::lround(share * 100); }

} // namespace

// Joins the last two context entries and the unfinished sentence, so that a title split across a
// sentence end can still be found.
std::string CuePlanner::signalText() const
{
    std::string joined;
    const std::size_t from = context.size() > 2 ? context.size() - 2 : 0;
    for (std::size_t i = from; i < context.size(); ++i) {
        if (!joined.empty()) joined += ' ';
        joined += context[i];
    }
    if (!joined.empty()) joined += ' ';
    joined += partialText;
    return joined;
}

// Works over several calls: a marker such as an ordinal opens point, and the title may follow in
// the same or a later sentence within pointWindow seconds. Partial texts may complete a point but
// are not added to its stored text.
CuePlanner::Cues CuePlanner::sermonPoint(std::string_view text, bool partial, double now)
{
    if (headings.empty()) return {};
    // Unless lastName is -1, points count only once the position is known and has reached that
    // index.
    if (lastName != -1 && !(position && *position >= static_cast<std::size_t>(lastName))) return {};
    const std::string f = foldedLower(text);
    std::optional<Outline::Marker> m = Outline::marker(f);
    std::size_t end = 0;
    if (m) {
        // The marker gives its end in UTF-16 units, while f is indexed in bytes. The two differ as
        // soon as a character outside ASCII comes before it.
        end = text::byteOffsetOfUTF16(f, m->end).value_or(f.size());
        // A marker at the very end of a partial text may still change with the next words, so it
        // waits for more.
        if (partial && end >= f.size()) m.reset();
    }
    const std::string rest = m ? (end < f.size() ? f.substr(end) : std::string()) : f;
    Cues result;
    // Partial texts repeat the same words again and again. The same marker therefore leaves the
    // open point alone, or its collected text and done flag would be lost on each repetition.
    if (m && (!point || now - point->at > pointWindow || point->marker.ordinal != m->ordinal ||
              point->marker.needsTitle != m->needsTitle)) {
        const auto h = headingID(m->ordinal);
        point = Point{*m, now, h, "", false};
        lastMarkerAt = now;
        // The ordinal alone is enough for a hunch if it leads to a heading that has not been
        // shown. The sure cue still needs the title.
        if (!m->needsTitle && h && !isShown(h, std::nullopt))
            if (const RunningOrder::Entry* e = runningOrder.entryByID(*h);
                e && !sureWithID(Cue::Kind::announcement, *h))
                result = propose(Cue::Kind::announcement,
                                 {Cue::Candidate(*h, std::nullopt, std::nullopt, e->title, pointHunch)},
                                 "kündigt Predigtpunkt an", Cue::Source::outline, now);
    }
    if (!point || now - point->at > pointWindow) {
        point.reset();
        return result;
    }
    if (point->done) return result;
    // Text kept from earlier sentences comes first, so a title spoken across two of them is seen
    // as one piece.
    const std::string s(text::trimBlanks(point->text + " " + rest));
    std::vector<const RunningOrder::Entry*> order;
    for (const auto& h : headings) order.push_back(&h);
    // The heading that the marker announced is tried first, then the ones not yet shown, then the
    // rest. The stable sort keeps the outline order within each group.
    const auto rank = [&](const RunningOrder::Entry* h) {
        if (point->id && h->id == *point->id) return 0;
        return isShown(h->id, std::nullopt) ? 2 : 1;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const RunningOrder::Entry* a, const RunningOrder::Entry* b) { return rank(a) < rank(b); });
    const RunningOrder::Entry* named = nullptr;
    for (const RunningOrder::Entry* h : order) {
        if (!h->title) continue;
        const bool locker = point->id && h->id == *point->id;
        if (Outline::titleSaid(*h->title, s, locker, settings.congregation)) {
            named = h;
            break;
        }
    }
    if (!named) {
        // Only finished text is kept, because a partial one comes again in longer form and would
        // be stored twice. The limit of 400 characters keeps the search short.
        if (!partial) point->text = sermonLastCodePoints(s, 400);
        return result;
    }
    // Set before the check for a sure cue, so the point is settled either way and later calls stop
    // early.
    point->done = true;
    if (sureWithID(Cue::Kind::announcement, named->id)) return result;
    Cues more;
    // A title already seen in an overview slide is offered as a hunch with 0.85 instead of going
    // on air.
    if (coveredByOverview(named->id, now))
        more = propose(Cue::Kind::announcement,
                       {Cue::Candidate(named->id, std::nullopt, std::nullopt, named->title, 0.85)},
                       "Punkt in der Übersicht", Cue::Source::outline, now);
    else
        more =
            raiseSure(Cue::Kind::announcement, Cue::Candidate(named->id, std::nullopt, std::nullopt, named->title, 1.0),
                      Cue::Source::outline, "Predigtpunkt mit Titel", now);
    for (auto& c : more) result.push_back(std::move(c));
    return result;
}

// Moves the cue at index to another part of the same entry. The cue keeps its id, so receivers see
// an update and not a new cue. Whatever describes the old part (progress, last report,
// confirmation) is reset to the new one.
CuePlanner::Cues CuePlanner::switchPart(std::size_t index, const ReadAlong::Text& text, const std::string& reason,
                                        double wasRead, double now)
{
    Active& record = active[index];
    if (record.cue.candidates.empty()) return {};
    const Cue::Candidate& first = record.cue.candidates.front();
    Cue::Candidate k(first.id, text.partID, runningOrder.passage(text.entryID, text.partID), first.name, 1.0);
    // first refers into the list replaced here, so k must be complete before this line.
    record.cue.candidates = {std::move(k)};
    record.cue.source = Cue::Source::teilwechsel;
    record.cue.reason = reason;
    record.cue.seq = latestSeq;
    record.cue.t = now;
    record.cue.wasRead = wasRead;
    record.readPart = text.partID;
    record.confirmedAt = now;
    record.sentencesSince = 0;
    record.reported = wasRead;
    record.teilwechselAt = now;
    // readAlong sets this to true again after the call when it switches ahead of the speaker.
    record.partOpen = false;
    return {record.cue};
}

// First follows the verse on air, including the change to its next part, and looks for other texts
// only if no text of that verse is being read. ids and words are the newest speech, which is not
// yet part of spoken and spokenWords.
CuePlanner::Cues CuePlanner::readAlong(const std::vector<int>& ids, const std::vector<std::string>& words, double now)
{
    if (read.empty()) return {};
    constexpr std::size_t windowMax = 60;
    std::vector<int> windowIDs;
    const std::size_t totalIDs = spoken.size() + ids.size();
    // Keeps the last 60 ids over both lists: with 50 in spoken and 20 new ones, the first 10 are
    // skipped.
    const std::size_t skipIDs = totalIDs > windowMax ? totalIDs - windowMax : 0;
    windowIDs.reserve(totalIDs - skipIDs);
    for (std::size_t i = skipIDs; i < totalIDs; ++i)
        windowIDs.push_back(i < spoken.size() ? spoken[i] : ids[i - spoken.size()]);
    if (windowIDs.size() < 3) return {};
    const std::size_t totalWords = spokenWords.size() + words.size();
    const std::size_t take = std::min(windowIDs.size(), totalWords);
    // Lets both word lists be read as one without copying them. The index counts from the start of
    // spokenWords.
    const auto windowWord = [&](std::size_t i) -> const std::string& {
        return i < spokenWords.size() ? spokenWords[i] : words[i - spokenWords.size()];
    };
    // The rows are used where the table keeps them. Computing a row may empty the table's
    // cache, so all are computed first and then looked up; only when the cache was emptied
    // while they were looked up (a table of very many columns) are they copied.
    for (std::size_t i = totalWords - take; i < totalWords; ++i) table.row(windowWord(i));
    std::vector<const std::vector<double>*> rows;
    std::vector<const std::vector<int>*> likes;
    rows.reserve(take);
    likes.reserve(take);
    std::size_t cached = table.rows.size();
    bool moved = false;
    for (std::size_t i = totalWords - take; i < totalWords && !moved; ++i) {
        const auto found = table.rows.find(windowWord(i));
        const ReadAlong::Table::Row& row = found != table.rows.end() ? found->second : table.entry(windowWord(i));
        rows.push_back(&row.values);
        likes.push_back(&row.like);
        // Fewer rows than before means the cache was emptied, so the pointers collected so far no
        // longer point to anything valid.
        moved = table.rows.size() < cached;
        cached = table.rows.size();
    }
    std::vector<ReadAlong::Table::Row> copies;
    if (moved) {
        rows.clear();
        likes.clear();
        for (std::size_t i = totalWords - take; i < totalWords; ++i) copies.push_back(table.entry(windowWord(i)));
        // Pointers are taken in a second loop because copies may move its elements while it grows.
        for (const auto& row : copies) {
            rows.push_back(&row.values);
            likes.push_back(&row.like);
        }
    }
    // Each text is aligned at most once per call, from where its last alignment against the
    // same start of the window ended.
    std::vector<const std::string*> windowText;
    windowText.reserve(rows.size());
    for (std::size_t i = totalWords - take; i < totalWords; ++i) windowText.push_back(&windowWord(i));
    if (readProgress.size() != read.size()) readProgress.assign(read.size(), {});
    // The outer optional tells whether the text has been tried in this call, the inner one whether
    // it matched. A text without a match is therefore not aligned again.
    std::vector<std::optional<std::optional<ReadAlong::Match>>> aligned(read.size());
    const auto align = [&](std::size_t t) {
        if (!aligned[t]) {
            // A word count that differs means this text has no usable progress yet and will need
            // new cells. If they would push the total over maxCells, all progress is dropped
            // first. Results already in aligned are copies and survive that.
            if (readProgress[t].textWords() != readCols[t].size()) {
                std::size_t kept = 0;
                for (const auto& f : readProgress) kept += f.cells();
                if (kept + readCols[t].size() > ReadAlongProgress::maxCells) readProgress.assign(read.size(), {});
            }
            aligned[t] = readProgress[t].align(readCols[t], read[t].content, rows, likes, windowText);
        }
        return *aligned[t];
    };

    Cues result;
    const auto onAir = verseOnAir();
    std::optional<std::string> onAirID;
    std::vector<std::size_t> texts;
    if (onAir) {
        onAirID = active[*onAir].cue.candidates.front().id;
        for (std::size_t t = 0; t < read.size(); ++t)
            if (read[t].entryID == *onAirID) texts.push_back(t);
        std::stable_sort(texts.begin(), texts.end(),
                         [&](std::size_t a, std::size_t b) { return read[a].index < read[b].index; });
    }
    if (onAir && !texts.empty()) {
        const std::size_t cueIndex = *onAir;
        const auto& part = active[cueIndex].cue.candidates.front().partID;
        // Stays 0 if no text has the part of the cue, which makes the first part the current one.
        std::size_t j = 0;
        for (std::size_t k = 0; k < texts.size(); ++k)
            if (read[texts[k]].partID == part) {
                j = k;
                break;
            }
        const auto cur = align(texts[j]);
        bool reading = true;
        bool switched = false;
        if (j + 1 < texts.size()) {
            const auto nxt = align(texts[j + 1]);
            // The next part counts as begun only if its match starts within its first words and is
            // anchored, so a phrase from its middle does not switch the cue.
            const bool begun = nxt && nxt->readingNow(3) && nxt->startS <= 2 && nxt->anchored();
            // Similar wording at the end of the current part must not look like the next one. With
            // n at 20, a current match that reaches 16 or more and no less far than the next one
            // blocks the switch.
            if (begun && !(cur && cur->endW >= cur->n - 4 && cur->endW >= nxt->endW)) {
                result = switchPart(cueIndex, read[texts[j + 1]], "Teil " + std::to_string(j + 2) + " begonnen",
                                    nxt->progress(), now);
                reading = false;
                switched = true;
            }
        }
        if (!switched && (!cur || !cur->readingNow(3) || !cur->anchored())) reading = false;
        if (reading) {
            Active& record = active[cueIndex];
            const ReadAlong::Text& text = read[texts[j]];
            record.partOpen = false;
            // The reader is in another part than the one last tracked, so its progress starts from
            // zero.
            if (record.readPart != text.partID) {
                record.readPart = text.partID;
                record.reported = 0;
                record.cue.wasRead = 0;
            }
            // Progress never goes back, even if the current alignment finds less than an earlier
            // one.
            const double g = std::max(record.cue.wasRead.value_or(0), cur->progress());
            record.cue.wasRead = g;
            record.lastRead = now;
            record.confirmedAt = now;
            record.sentencesSince = 0;
            const long p = sermonPercent(g);
            // Switches ahead so the next part is up in time. With teilwechselAb at 0.8, a share of
            // 0.82 in part 1 brings up part 2 with the reason "Teil 1 zu 82 % gelesen".
            if (j + 1 < texts.size() && g >= settings.teilwechselAb) {
                result =
                    switchPart(cueIndex, read[texts[j + 1]],
                               "Teil " + std::to_string(j + 1) + " zu " + std::to_string(p) + " % gelesen", 0, now);
                // Must follow switchPart, which clears the flag. It marks a part that is up before
                // its reading was heard.
                active[cueIndex].partOpen = true;
            } else if (g - record.reported >= 0.25 || (g >= 0.999 && record.reported < 0.999)) {
                // Reached at steps of at least a quarter, or once when the text is finished: after
                // a report at 0.30 the next comes at 0.55. Smaller steps are stored in the cue
                // without being sent.
                record.reported = g;
                record.cue.reason = "liest (" + std::to_string(p) + " %)";
                record.cue.seq = latestSeq;
                record.cue.t = now;
                result.push_back(record.cue);
            }
            return result;
        }
    }

    // Not reading the verse on air: is another text of the running order being read? Not
    // while a text of the verse on air is read after all.
    for (const std::size_t t : texts) {
        const auto h = align(t);
        // After a switch to a part that has begun, its cached match ends the call here with the
        // switched cue in result.
        if (h && h->readingNow(3) && h->anchored()) return result;
    }
    // A strong start holds at least three content words (two in a text of up to eight words),
    // each matched by a spoken word like it, and reaches the last spoken words through a word
    // like one of them. A text that cannot meet both is not aligned at all.
    const std::size_t lastRows = std::min<std::size_t>(4, rows.size());
    const auto couldStart = [&](std::size_t t) {
        const auto& columns = readCols[t];
        const auto& content = read[t].content;
        const auto like = [&](std::size_t r, bool contentOnly) {
            const auto& row = *rows[r];
            for (std::size_t w = 0; w < columns.size(); ++w) {
                if (contentOnly && !content[w]) continue;
                const auto c = static_cast<std::size_t>(columns[w]);
                // A column beyond the end of a row counts as no match instead of being read out of
                // bounds.
                if (c < row.size() && row[c] > 0) return true;
            }
            return false;
        };
        bool end = false;
        for (std::size_t r = rows.size() - lastRows; r < rows.size() && !end; ++r) end = like(r, false);
        if (!end) return false;
        const std::size_t needed = columns.size() > 8 ? 3 : 2;
        std::size_t found = 0;
        for (std::size_t r = 0; r < rows.size() && found < needed; ++r)
            if (like(r, true)) ++found;
        return found >= needed;
    };
    const std::unordered_set<int> window(windowIDs.begin(), windowIDs.end());
    struct Finding {
        std::size_t text;
        ReadAlong::Match hit;
    };
    std::vector<Finding> findings;
    for (std::size_t t = 0; t < read.size(); ++t) {
        // The texts of the verse on air were all checked above.
        if (onAirID && read[t].entryID == *onAirID) continue;
        int seen = 0;
        for (std::size_t w = 0; w < readIDs[t].size(); ++w) {
            if (!read[t].content[w] || !window.contains(readIDs[t][w])) continue;
            // Aligning is the costly step, so a text must first share two content words with the
            // window and then pass couldStart. Every way past this line ends the inner loop, so a
            // text is added once at most.
            if (++seen < 2) continue;
            if (!couldStart(t)) break;
            const auto h = align(t);
            if (h && h->readingNow(3) && h->strongStart()) findings.push_back({t, *h});
            break;
        }
    }
    if (findings.empty()) return result;
    double highest = 0;
    for (const auto& f : findings) highest = std::max(highest, f.hit.score);
    // Drops clearly weaker matches before other criteria count: next to a best score of 10, one of
    // 8.5 stays and one of 7.9 goes.
    std::erase_if(findings, [&](const Finding& f) { return f.hit.score < 0.8 * highest; });
    // Taken after erase_if, which moves the remaining elements.
    const Finding* chosen = &findings.front();
    const auto shownText = [&](const Finding& f) { return isShown(read[f.text].entryID, read[f.text].partID); };
    const auto distanceOf = [&](const Finding& f) { return distance(entryIndex(read[f.text].entryID)); };
    // Among close scores, a text not yet shown beats a shown one, then the one nearer in the
    // running order wins, and the score decides last.
    for (std::size_t i = 1; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        const bool fShown = shownText(f), cShown = shownText(*chosen);
        const std::size_t fd = distanceOf(f), cd = distanceOf(*chosen);
        if ((!fShown && cShown) || (fShown == cShown && fd < cd) ||
            (fShown == cShown && fd == cd && f.hit.score > chosen->hit.score))
            chosen = &f;
    }
    const ReadAlong::Text& text = read[chosen->text];
    const double progress = chosen->hit.progress();
    Cue::Candidate k(text.entryID, text.partID, runningOrder.passage(text.entryID, text.partID), std::nullopt, 1.0);
    for (auto& c : raiseSure(Cue::Kind::verse, std::move(k), Cue::Source::quote, "Folientext wird gelesen", now))
        result.push_back(std::move(c));
    // raiseSure knows nothing of the progress and returned a copy, so it is written both to the
    // active cue and to the copy in result.
    if (const auto at = sureVerseIndex(text.entryID)) {
        Active& record = active[*at];
        record.readPart = text.partID;
        record.cue.wasRead = progress;
        record.reported = progress;
        for (std::size_t i = result.size(); i-- > 0;)
            if (result[i].id == record.cue.id) {
                result[i].wasRead = progress;
                break;
            }
    }
    return result;
}

// Raises the entry matched by the current slide once speech backs it up: by the title, by the
// chapter or by enough shared words. The match alone is not enough.
CuePlanner::Cues CuePlanner::slideRead(double now)
{
    if (!allowed || paused || !screenState) return {};
    const std::string key = screenState->slide.key();
    // A slide that has already raised a cue does not do so again while its key stays the confirmed
    // one.
    if (screenConfirmed == key) return {};
    const auto z = screenMatch();
    if (!z || z->confidence < ScreenMatcher::clearAtLeast) return {};
    const Cue::Kind art = artOf(z->art);
    if (sureWithID(art, z->id)) return {};
    const RunningOrder::Entry* e = runningOrder.entryByID(z->id);
    std::optional<std::string> reason;
    // Names on a slide are never raised from here, however clear the match.
    if (z->art == RunningOrderKind::name) return {};
    if (z->art == RunningOrderKind::announcement) {
        if (e && e->title && Outline::titleSaid(*e->title, foldedLower(signalText()), false, settings.congregation))
            reason = "Leinwand + Titel gesagt";
    } else if (lastChapter && now - lastChapter->at <= screenChapterWindow &&
               screenState->at - lastChapter->at <= screenChapterWindow) {
        // Book and chapter must agree with the one named; the verse is not compared. The slide may
        // also come first: chapter at 100, slide at 95 and now at 110 give 10 and -5, which both
        // pass if the window is at least 10.
        if (const RunningOrder::Passage* s = passageOf(e ? e->id : z->id, std::nullopt);
            s && s->reference.book == lastChapter->book && s->reference.chapter == lastChapter->chapter)
            reason = "Leinwand + Kapitel genannt";
    }
    if (!reason) {
        std::vector<std::string> heard = spokenWords;
        for (auto& w : ReadAlong::words(partialText)) heard.push_back(std::move(w));
        std::string r;
        // Only the last 30 words count, so that words spoken long before the slide do not confirm
        // it.
        for (std::size_t i = heard.size() > 30 ? heard.size() - 30 : 0; i < heard.size(); ++i) {
            if (!r.empty()) r += ' ';
            r += heard[i];
        }
        const auto slideWords = ScreenMatcher::contentWords(ScreenMatcher::withoutPlacesRows(screenState->slide.text));
        if (ScreenMatcher::sharedWords(ScreenMatcher::contentWords(r), slideWords) >= screenReadWords)
            reason = "Leinwand wird gelesen";
    }
    if (!reason) return {};
    // Set only after a reason was found, so a slide without one is tried again with the next
    // words.
    screenConfirmed = key;
    std::optional<std::string> part = z->partID;
    // A verse in several parts starts with the first one if the match names none.
    if (!part && z->art == RunningOrderKind::verse && e && e->parts && !e->parts->empty()) part = e->parts->front().id;
    return raiseSure(art, makeCandidate(z->id, z->art, part, 1.0), Cue::Source::screen, *reason, now);
}

CuePlanner::Cues CuePlanner::readingAnnounced(std::string_view text, double now)
{
    if (armed.empty()) return {};
    // Expired entries go first, so the choice below is made among verses that are still due.
    std::erase_if(armed, [&](const auto& entry) { return entry.second.until < now; });
    if (armed.empty() || !ReadingAnnouncements::readsSame(text, 10)) return {};
    // The most confident verse wins. On a tie the first one in the order of armed stays, because
    // the comparison is strict.
    auto best = armed.begin();
    for (auto it = armed.begin(); it != armed.end(); ++it)
        if (it->second.candidate.confidence > best->second.candidate.confidence) best = it;
    Cue::Candidate k = best->second.candidate;
    armed.erase(best);
    // Hearing the announcement lifts a weak candidate, so 0.6 becomes 0.85, while 0.95 is kept.
    k.confidence = std::max(k.confidence, 0.85);
    // Still a hunch: propose raises only claude candidates, so the sure cue has to wait until
    // readAlong or another caller hears the text itself.
    return proposeTimed(Cue::Kind::verse, k, "kündigt Lesen an (Regie)", std::string("jetzt"), std::nullopt, now);
}

} // namespace kelvane
