/*
 * Scores each running-order entry against a slide by two kinds of evidence, words shared in order
 * and Bible references, and returns the best as matches with a label and a reason. The slide's
 * references and words are gathered once; the loop over the entries then derives a text score and
 * a passage score, merges them into one and drops weak results before sorting. Words are compared
 * as integer ids from a vocabulary that lives for a single call, so ids and cached comparisons
 * must not be carried from one call to another.
 */
#include "core/running_order/ScreenMatcher.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/running_order/ReadAlong.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Working record of one entry. `score` is the merged value, `text` and `passage` are the two parts
// it came from, and `coverage` is the smaller of the two word shares. `order` is the entry's
// position, the last tie-breaker.
struct ScreenMatchScore {
    std::string id;
    RunningOrderKind art = RunningOrderKind::verse;
    std::optional<std::string> partID;
    double score = 0;
    double text = 0;
    double passage = 0;
    std::size_t hit = 0;
    double coverage = 0;
    std::size_t order = 0;
};

// Words of one call numbered, and the near-equality of each pair judged once.
class ScreenMatchWords {
public:
    // Turns a text into ids, keeping order and repeats, because shared() compares sequences. Words
    // under three code points and stop words are dropped, as they would match almost anywhere.
    std::vector<int> content(std::string_view text)
    {
        std::vector<int> out;
        for (auto& w : ReadAlong::words(text)) {
            if (text::codePointCount(w) < 3 || ReadAlong::isStopWord(w)) continue;
            out.push_back(intern(std::move(w)));
        }
        return out;
    }

    bool near(int a, int b)
    {
        if (a == b) return true;
        // Ordering the pair gives both directions one cache slot: ids 5 and 2 become 2 and 5, with
        // the key 2 * 2^32 + 5 = 8589934597.
        if (a > b) std::swap(a, b);
        const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
        if (const auto it = near_.find(key); it != near_.end()) return it->second;
        const bool value =
            ReadAlong::similarity(words_[static_cast<std::size_t>(a)], words_[static_cast<std::size_t>(b)]) >= 0.8;
        near_.emplace(key, value);
        return value;
    }

    // The longest common subsequence of a and b under near-equality. Nearly every call has
    // the slide's words as b, so the flags of a word against all of b are kept while b stays.
    std::size_t shared(const std::vector<int>& a, const std::vector<int>& b)
    {
        // The cached rows hold one flag per position in b, so they are valid only for exactly this
        // b and must go when it changes.
        if (b != rowsFor_) {
            rowsFor_ = b;
            rows_.clear();
        }
        // Two rows of the usual table are enough, since each row depends only on the one before. A
        // match takes the diagonal plus one without looking at the neighbours, which can never be
        // larger than that.
        std::vector<std::size_t> previous(b.size() + 1, 0), current(b.size() + 1, 0);
        for (const int x : a) {
            auto [it, added] = rows_.try_emplace(x);
            if (added) {
                it->second.reserve(b.size());
                for (const int y : b) it->second.push_back(near(x, y) ? 1 : 0);
            }
            const auto& row = it->second;
            current[0] = 0;
            for (std::size_t j = 0; j < b.size(); ++j)
                current[j + 1] = row[j] ? previous[j] + 1 : std::max(current[j], previous[j + 1]);
            std::swap(previous, current);
        }
        return previous[b.size()];
    }

    std::vector<int> intern(const std::vector<std::string>& list)
    {
        std::vector<int> out;
        out.reserve(list.size());
        for (const auto& w : list) out.push_back(intern(std::string(w)));
        return out;
    }

private:
    // An id is the word's index in words_, so both containers must grow together. The map gets its
    // own copy of the word, which leaves the original free to be moved into the list.
    int intern(std::string word)
    {
        const auto [it, added] = ids_.emplace(word, static_cast<int>(words_.size()));
        if (added) words_.push_back(std::move(word));
        return it->second;
    }

    std::unordered_map<std::string, int> ids_;
    std::vector<std::string> words_;
    std::unordered_map<std::uint64_t, bool> near_;
    std::vector<int> rowsFor_;
    std::unordered_map<int, std::vector<std::uint8_t>> rows_;
};

// Splits at line breaks and leaves out empty lines, so a CR LF pair adds no extra line. The
// results are views into `text`, which has to outlive them.
std::vector<std::string_view> matcherLines(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = text::decodeAt(text, i);
        if (text::isLineBreak(d.codePoint)) {
            if (i > begin) out.push_back(text.substr(begin, i - begin));
            begin = i + d.length;
        }
        i += d.length;
    }
    if (text.size() > begin) out.push_back(text.substr(begin));
    return out;
}

// Compares in normalized form, so one passage found in the references, the text and the file name
// of a slide is kept once.
void matcherAddNew(std::vector<BibleReference>& into, const std::vector<BibleReference>& found)
{
    for (const auto& r : found) {
        const BibleReference n = r.normalized();
        if (std::find(into.begin(), into.end(), n) == into.end()) into.push_back(n);
    }
}

// Drops a line when it holds exactly one reference and nothing but blanks and punctuation remains
// once that is removed. Such lines would otherwise add book names to the word comparison, although
// references are scored separately. Lines that stay are copied unchanged; the cleaned form serves
// only the test.
std::string matcherWithoutPlacesRows(std::string_view slideText)
{
    // Short bracketed additions of up to 12 characters are ignored in the test, so a reference
    // followed by something like "(LUT)" can still count as a bare reference.
    static const text::Regex brackets(R"(\([^)]{1,12}\))");
    std::string out;
    bool first = true;
    for (const auto line : matcherLines(slideText)) {
        std::string cleaned(text::trimBlanks(brackets.replaceAll(text::trimBlanks(line), "")));
        const auto found = BibleReferenceParser::references(cleaned);
        // The check for an empty match matters: searching for an empty string always succeeds and
        // erasing it removes nothing, so the loop below would not end.
        if (found.size() == 1 && !found.front().matchedText.empty()) {
            const std::string& matched = found.front().matchedText;
            for (std::size_t at = cleaned.find(matched); at != std::string::npos; at = cleaned.find(matched, at))
                cleaned.erase(at, matched.size());
            const auto rest =
                text::trimIf(cleaned, [](char32_t c) { return text::isWhitespace(c) || text::isPunctuation(c); });
            if (rest.empty()) continue;
        }
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

// Counts entry words on the slide, but only in lines made up mostly of them. A line with 3 of 4
// words known (0.75) adds 3, while one with 2 of 4 adds nothing, so scattered hits across
// unrelated lines do not build up.
std::size_t matcherRowsHit(ScreenMatchWords& vocabulary, const std::vector<int>& entryWords, std::string_view slideText)
{
    std::size_t sum = 0;
    for (const auto line : matcherLines(slideText)) {
        const auto words = vocabulary.content(line);
        if (words.empty()) continue;
        std::size_t count = 0;
        for (const int w : words)
            if (std::any_of(entryWords.begin(), entryWords.end(), [&](int e) { return vocabulary.near(w, e); }))
                ++count;
        if (static_cast<double>(count) >= 0.7 * static_cast<double>(words.size())) sum += count;
    }
    return sum;
}

// Rates two references from 0 to 1: identical verses give 1, a chapter against verses within it
// 0.4, separate ranges 0. Overlapping ranges get 0.6 plus up to 0.3 by shared over total span:
// verses 16-18 against 17-20 share 2 of 5, so 0.6 + 0.3 * 2 / 5 = 0.72.
double matcherPairScore(const BibleReference& r, const BibleReference& e)
{
    if (r.book != e.book || r.chapter != e.chapter) return 0;
    if (!r.verseStart) return e.verseStart ? 0.4 : 1;
    if (!e.verseStart) return 0.4;
    const int a = *r.verseStart, b = r.verseEnd.value_or(a);
    const int c = *e.verseStart, d = e.verseEnd.value_or(c);
    if (a == c && b == d) return 1;
    if (b < c || d < a) return 0;
    return 0.6 + 0.3 * static_cast<double>(std::min(b, d) - std::max(a, c) + 1) /
                     static_cast<double>(std::max(b, d) - std::min(a, c) + 1);
}

std::optional<BibleReference> matcherFirstReference(const std::optional<std::string>& passage)
{
    if (!passage) return std::nullopt;
    const auto found = BibleReferenceParser::references(*passage);
    if (found.empty()) return std::nullopt;
    return found.front().normalized();
}

// Finds the part of an entry the slide shows. Text is tried on all parts before any reference,
// since it is the closer evidence; in both passes the first part that qualifies wins, not the best
// one.
std::optional<std::string> matcherMatchingPart(ScreenMatchWords& vocabulary, const RunningOrder::Entry& e,
                                               const std::vector<int>& slideWords,
                                               const std::vector<BibleReference>& slideRefs)
{
    if (!e.parts || e.parts->empty()) return std::nullopt;
    for (const auto& t : *e.parts) {
        if (!t.text) continue;
        const auto words = vocabulary.content(*t.text);
        const std::size_t common = vocabulary.shared(words, slideWords);
        // At least three words in common keeps very short parts from matching by chance; a part of
        // 10 words needs 6.
        if (common >= 3 && static_cast<double>(common) >= 0.6 * static_cast<double>(words.size())) return t.id;
    }
    for (const auto& t : *e.parts) {
        const auto ref = matcherFirstReference(t.passage);
        if (!ref) continue;
        for (const auto& r : slideRefs) {
            if (r.book != ref->book || r.chapter != ref->chapter) continue;
            // A whole chapter matches only a whole chapter, and verses only verses that overlap; a
            // mixed pair names no particular part.
            if (!r.verseStart && !ref->verseStart) return t.id;
            if (r.verseStart && ref->verseStart) {
                const int a = *r.verseStart, b = r.verseEnd.value_or(a);
                const int c = *ref->verseStart, d = ref->verseEnd.value_or(c);
                if (b >= c && d >= a) return t.id;
            }
        }
    }
    return std::nullopt;
}

// Small score differences count as ties and fall through to passage, coverage and position. This
// makes the order intransitive: 0.80 ties with 0.785 and 0.785 with 0.77, yet 0.80 beats 0.77. Do
// not hand it to std::sort, which requires a strict weak ordering.
bool matcherBefore(const ScreenMatchScore& a, const ScreenMatchScore& b)
{
    if (std::abs(a.score - b.score) > 0.02) return a.score > b.score;
    if (a.passage != b.passage) return a.passage > b.passage;
    if (std::abs(a.coverage - b.coverage) > 0.01) return a.coverage > b.coverage;
    return a.order < b.order;
}

// The label falls back from passage to title, name and finally the id, so it is filled whenever
// the id is.
ScreenMatch matcherMatch(const ScreenMatchScore& b, const RunningOrder& runningOrder)
{
    std::string label = b.id;
    if (const auto passage = runningOrder.passage(b.id, std::nullopt)) {
        label = *passage;
    } else if (const auto* e = runningOrder.entryByID(b.id)) {
        if (e->title)
            label = *e->title;
        else if (e->name)
            label = *e->name;
    }
    std::string reason;
    // 0.6 is the floor for overlapping verses in matcherPairScore. A chapter-only match scores 0.4
    // and is therefore explained by its text percentage.
    if (b.passage >= 0.6) {
        reason = b.text >= 0.35 ? "Stelle und Text" : "Stelle";
    } else {
        reason = (b.art == RunningOrderKind::announcement ? "Titel/Text " : "Text ") +
                 std::to_string(static_cast<long long>(std::round(b.text * 100))) + " %";
    }
    return ScreenMatch::make(b.id, b.art, b.partID, std::move(label), b.score, std::move(reason));
}

} // namespace

std::vector<ScreenMatch> ScreenMatcher::candidates(const ScreenSlide& slide, const RunningOrder& runningOrder)
{
    if (slide.song || runningOrder.entries.empty()) return {};
    std::vector<BibleReference> refs;
    matcherAddNew(refs, slide.references);
    matcherAddNew(refs, BibleReferenceParser::references(slide.text));
    matcherAddNew(refs, BibleReferenceParser::referencesInFileName(slide.label));
    const std::string without = matcherWithoutPlacesRows(slide.text);
    ScreenMatchWords vocabulary;
    const auto slideWords = vocabulary.content(without);
    if (refs.empty() && slideWords.empty()) return {};
    const double nF = static_cast<double>(slideWords.size());

    std::vector<ScreenMatchScore> records;
    for (std::size_t k = 0; k < runningOrder.entries.size(); ++k) {
        const auto& e = runningOrder.entries[k];
        std::string texts;
        const auto add = [&](const std::optional<std::string>& t) {
            if (!t) return;
            if (!texts.empty()) texts += '\n';
            texts += *t;
        };
        // A name entry is compared by its name alone; a title counts only for announcements, and
        // the texts of parts are joined to the entry's own.
        if (e.art == RunningOrderKind::name) {
            add(e.name);
        } else {
            if (e.art == RunningOrderKind::announcement) add(e.title);
            add(e.text);
            if (e.parts)
                for (const auto& t : *e.parts) add(t.text);
        }
        const auto entryWords = vocabulary.content(texts);
        const double nN = static_cast<double>(entryWords.size());
        // The slide's words go second on purpose: they stay the same for all entries, so the
        // cached rows in shared() are reused.
        const std::size_t common = vocabulary.shared(entryWords, slideWords);
        const double o_ = static_cast<double>(common);
        // t is the share of the entry's words found on the slide, o the share of the slide's words
        // found in the entry.
        const double t = nN > 0 ? o_ / nN : 0;
        const double o = nF > 0 ? o_ / nF : 0;
        double f = 0;
        // A single common word is no evidence, and f stays 0.
        if (common >= 2) {
            // The larger share dominates, so a slide showing one section of a long text still
            // scores well: 10 common words with an entry of 40 and a slide of 10 give 0.85 * 1 +
            // 0.15 * 0.25 = 0.8875.
            f = 0.85 * std::max(t, o) + 0.15 * std::min(t, o);
            if (entryWords.size() > 5 && slideWords.size() > 5) {
                // Two long texts with few common words are scaled down; 3 in common halve the
                // score.
                if (common <= 5) f = f * o_ / 6;
            } else {
                // A short slide whose 3 to 5 words all occur in a longer entry gets a fixed middle
                // score, because so few words could also stand elsewhere.
                if (slideWords.size() <= 5 && o >= 0.9 && common != 2 && t < 0.75) {
                    f = 0.6;
                } else if (t < 0.75) {
                    f = std::min(f, 0.3);
                } else if (o < 0.5) {
                    // Here the short text is mostly on the slide, but the slide has much else. The
                    // score holds only if enough of the hits stand together in lines of their own;
                    // otherwise it is capped at 0.3.
                    const auto s = static_cast<double>(matcherRowsHit(vocabulary, entryWords, without));
                    if (s < std::max(std::ceil(0.75 * nN), 2.0))
                        f = std::min(f, 0.3);
                    else
                        f = 0.9 * t + 0.1 * o;
                }
            }
        }
        // Best score over all pairs of slide references and the entry's own, its parts included.
        // Only verse entries take part; for others m stays 0.
        double m = 0;
        if (e.art == RunningOrderKind::verse && !refs.empty()) {
            std::vector<BibleReference> own;
            if (const auto r = e.reference()) own.push_back(*r);
            if (e.parts)
                for (const auto& part : *e.parts)
                    if (const auto r = matcherFirstReference(part.passage)) own.push_back(*r);
            for (const auto& r : refs)
                for (const auto& x : own) m = std::max(m, matcherPairScore(r, x));
        }
        // Leaves a gap between weak and usable text: f = 0.34 gives 0.306, but f = 0.35 gives
        // 0.625.
        const double tf = f >= 0.35 ? 0.45 + 0.5 * f : 0.9 * f;
        // Joins both as independent evidence, so each can only raise the result. An exact passage
        // without text gives 0.7; with f = 0.5 it is 1 - 0.3 * 0.3 = 0.91, and the bonus below
        // makes it 0.95.
        double g = 1 - (1 - tf) * (1 - 0.7 * m);
        if (m >= 1 && f >= 0.35) g = std::min(g + 0.04, 0.99);
        if (m == 0 && g > 0.5 && common < 2) g = 0.5;
        // This also removes entries that share only a chapter with the slide, as 0.7 * 0.4 = 0.28.
        if (g <= 0.3) continue;
        records.push_back(ScreenMatchScore{e.id, e.art, matcherMatchingPart(vocabulary, e, slideWords, refs), g, f, m,
                                           common, std::min(t, o), k});
    }
    // Insertion sort: stable, and safe with a comparison whose tolerances make it intransitive.
    for (std::size_t i = 1; i < records.size(); ++i)
        for (std::size_t j = i; j > 0 && matcherBefore(records[j], records[j - 1]); --j)
            std::swap(records[j], records[j - 1]);
    std::vector<ScreenMatch> out;
    for (std::size_t i = 0; i < records.size() && i < 3; ++i) out.push_back(matcherMatch(records[i], runningOrder));
    return out;
}

std::string ScreenMatcher::withoutPlacesRows(std::string_view slideText) { return matcherWithoutPlacesRows(slideText); }

// Must keep the same filter as ScreenMatchWords::content, so that lists built here are comparable
// with what candidates() scores.
std::vector<std::string> ScreenMatcher::contentWords(std::string_view text)
{
    std::vector<std::string> out;
    for (auto& w : ReadAlong::words(text))
        if (text::codePointCount(w) >= 3 && !ReadAlong::isStopWord(w)) out.push_back(std::move(w));
    return out;
}

std::size_t ScreenMatcher::sharedWords(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Both lists go through one vocabulary, because ids from different ones cannot be compared.
    ScreenMatchWords vocabulary;
    const auto ia = vocabulary.intern(a);
    const auto ib = vocabulary.intern(b);
    return vocabulary.shared(ia, ib);
}

std::optional<ScreenMatch> ScreenMatcher::assign(const ScreenSlide& slide, const RunningOrder& runningOrder)
{
    auto all = candidates(slide, runningOrder);
    if (all.empty()) return std::nullopt;
    return all.front();
}

} // namespace kelvane
