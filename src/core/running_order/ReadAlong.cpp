/*
 * Turns wording into comparable words, scores word pairs as equal, near or unlike, and finds the
 * best-scoring stretch where a text and the spoken words run in parallel. A text is split into
 * words with a content flag each; similarities come from a vocabulary, from table rows or from
 * arrays the caller gathered. Each align form wraps its source in a lambda and passes it to one
 * shared template, which calls readAlongStep cell by cell. The resulting Match then judges itself
 * by counts and positions. Vocabulary ids and table columns are plain indexes, so caches built on
 * them must be cleared along with them.
 */
#include "core/running_order/ReadAlong.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/running_order/ReadAlongCell.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison.
bool readAlongIsASCII(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Entries must be spelled as folding leaves them ("fur", "uber", "konnen"), since the lookup is
// exact. Entries under 4 letters do not change isContent, which rejects such words by length, but
// isStopWord finds them.
const WordSet& readAlongStopWords()
{
    static const WordSet words{
        "der",    "die",    "das",    "den",   "dem",  "des",    "ein",    "eine", "einen", "einem", "einer",  "eines",
        "und",    "oder",   "aber",   "doch",  "denn", "dass",   "weil",   "wenn", "als",   "wie",   "so",     "ist",
        "sind",   "war",    "hat",    "haben", "wird", "werden", "es",     "er",   "sie",   "ihr",   "ihre",   "ihren",
        "ihrer",  "ihm",    "ihn",    "ich",   "du",   "wir",    "mir",    "mich", "dir",   "dich",  "uns",    "euch",
        "eure",   "auf",    "aus",    "bei",   "mit",  "von",    "vom",    "zu",   "zum",   "zur",   "fur",    "uber",
        "unter",  "nach",   "vor",    "in",    "im",   "an",     "am",     "um",   "nicht", "kein",  "keine",  "sehr",
        "auch",   "noch",   "schon",  "nur",   "da",   "dann",   "hier",   "jene", "jenen", "diese", "dieser", "diesen",
        "dieses", "was",    "wer",    "sich",  "sein", "seine",  "seinen", "man",  "mal",   "ja",    "nein",   "alle",
        "alles",  "einige", "andere", "soll",  "kann", "konnen", "mehr",   "viel", "ganz",  "steht", "stehen",
    };
    return words;
}

// Words are compared by their Unicode scalars; ASCII words (nearly all German text after
// folding) are compared as they stand, without decoding.
template <class S> double readAlongSimilarityOf(const S& a, const S& b)
{
    if (a == b) return 1;
    const std::size_t la = a.size(), lb = b.size();
    // Short words count only when equal, because one changed letter often makes another word. This
    // also keeps the last-three comparison below within bounds.
    if (la < 4 || lb < 4) return 0;
    const std::size_t shorter = std::min(la, lb);
    const std::size_t d = la > lb ? la - lb : lb - la;
    if (d > 4) return 0;
    // One word begins the other, as with inflected endings. "gott" and "gottes" are near (2
    // letters more), "gott" and "gottlos" are not (3 more on a stem of 4); a stem of 5 may gain up
    // to 4.
    if (std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shorter), b.begin()))
        return (shorter >= 5 || d <= 2) ? 0.8 : 0;
    if (d > 2) return 0;
    const bool sameFirst = a[0] == b[0];
    const bool sameLastThree = std::equal(a.end() - 3, a.end(), b.end() - 3);
    // A cheap filter before the edit distance: "haus" and "maus" pass by their last three letters,
    // though they begin differently.
    if (!sameFirst && !sameLastThree) return 0;
    // Levenshtein over two rows; words are short, so the rows stay on the stack.
    std::size_t stackA[48], stackB[48];
    std::vector<std::size_t> heapA, heapB;
    std::size_t* previous = stackA;
    std::size_t* current = stackB;
    // A row needs lb + 1 entries, so the stack rows serve words of up to 47 units and longer ones
    // move to the heap.
    if (lb + 1 > 48) {
        heapA.resize(lb + 1);
        heapB.resize(lb + 1);
        previous = heapA.data();
        current = heapB.data();
    }
    // The first row is the cost of building each prefix of b from nothing.
    for (std::size_t j = 0; j <= lb; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= la; ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= lb; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    // The last swap left the finished row in `previous`. One edit in 4 letters gives exactly 0.75
    // and still counts as near; two edits need at least 8 letters.
    const double ratio = 1.0 - static_cast<double>(previous[lb]) / static_cast<double>(std::max(la, lb));
    return ratio >= 0.75 ? 0.8 : 0;
}

// The local alignment shared by all three forms; `similarity(i, j)` of text word i and
// spoken word j.
template <class Similarity>
std::optional<ReadAlong::Match> readAlongAlign(int m, int n, const std::vector<bool>& content, Similarity similarity,
                                               const std::vector<std::uint8_t>* live = nullptr)
{
    if (m < 1 || n < 1) return std::nullopt;
    std::vector<ReadAlongCell> previous(static_cast<std::size_t>(n) + 1);
    std::vector<ReadAlongCell> current(static_cast<std::size_t>(n) + 1);
    std::optional<ReadAlongCell> best;
    // Scores are compared before any cell is copied, and a cell whose three neighbours hold no
    // match stays empty unless its own words match: most of a table is such cells.
    // Whether every cell of `previous` is empty: a text word like no spoken word then leaves
    // its row empty too, and the row is skipped.
    bool previousEmpty = true;
    for (int i = 0; i < m; ++i) {
        const bool c = content[static_cast<std::size_t>(i)];
        if (previousEmpty) {
            bool any = false;
            if (live) {
                any = (*live)[static_cast<std::size_t>(i)] != 0;
            } else {
                for (int j = 0; j < n && !any; ++j) {
                    const double s = similarity(i, j);
                    // Must mirror readAlongStep's rule for a match: a content word accepts a near
                    // word, any other only an equal one. A looser test would only cost time, a
                    // stricter one would lose hits.
                    any = c ? s > 0 : s == 1;
                }
            }
            // Skipping without a swap is right because `previous` is already all empty, just as
            // this row would be.
            if (!any) continue;
        }
        bool rowEmpty = true;
        current[0] = ReadAlongCell{};
        for (int j = 0; j < n; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const ReadAlongCell& diagonal = previous[uj];
            const ReadAlongCell& upper = previous[uj + 1];
            const ReadAlongCell& leftCell = current[uj];
            ReadAlongCell& out = current[uj + 1];
            if (!readAlongStep(diagonal, upper, leftCell, similarity(i, j), c, i, j, out)) continue;
            rowEmpty = false;
            // On equal scores the hit ending at the later spoken word wins; if that ties too, the
            // first one found row by row stays. ReadAlongProgress::step follows the same order, so
            // both must change together.
            if (!best || out.score > best->score || (out.score == best->score && out.endW > best->endW)) best = out;
        }
        std::swap(previous, current);
        previousEmpty = rowEmpty;
    }
    if (!best || best->endS < 0) return std::nullopt;
    return readAlongHit(*best, m, n);
}

} // namespace

ReadAlong::Text::Text(std::string entry_, std::optional<std::string> part_, int index_, int parts_,
                      std::string_view text)
    : entryID(std::move(entry_)), partID(std::move(part_)), index(index_), parts(parts_), words(ReadAlong::words(text))
{
    // `content` runs parallel to `words`, one flag per word; the alignment indexes it by text
    // word.
    content.reserve(words.size());
    for (const auto& w : words) content.push_back(ReadAlong::isContent(w));
}

std::vector<std::string> ReadAlong::words(std::string_view input)
{
    std::string folded = RunningOrder::fold(input);
    if (!readAlongIsASCII(folded)) folded = text::lower(folded);
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < folded.size()) {
        const std::size_t space = folded.find(' ', at);
        const std::size_t end = space == std::string::npos ? folded.size() : space;
        if (end > at) {
            const std::string_view word(folded.data() + at, end - at);
            // A word is dropped only if every code point is a number: "16" goes, "3a" stays.
            bool numeralsOnly = true;
            for (std::size_t i = 0; i < word.size() && numeralsOnly;) {
                const auto d = text::decodeAt(word, i);
                if (!text::isNumber(d.codePoint)) numeralsOnly = false;
                i += d.length;
            }
            if (!numeralsOnly) out.emplace_back(word);
        }
        at = end + 1;
    }
    return out;
}

bool ReadAlong::isStopWord(std::string_view word) { return readAlongStopWords().contains(word); }

bool ReadAlong::isContent(const std::string& word)
{
    // Counts code points, not bytes, so a letter stored in several bytes does not lengthen the
    // word.
    const std::size_t length = readAlongIsASCII(word) ? word.size() : text::codePointCount(word);
    return length >= 4 && !isStopWord(word);
}

double ReadAlong::similarity(std::string_view a, std::string_view b)
{
    // Equality is settled first, so a short word such as "in" still scores 1 against itself.
    if (a == b) return 1;
    if (readAlongIsASCII(a) && readAlongIsASCII(b)) return readAlongSimilarityOf(a, b);
    return readAlongSimilarityOf(text::toCodePoints(a), text::toCodePoints(b));
}

int ReadAlong::Vocab::id(const std::string& word)
{
    if (const auto it = ids.find(word); it != ids.end()) return it->second;
    // All three are cleared together because ids index `words` and form the keys of `sims`. Ids
    // handed out before a clear no longer name the same words.
    if (words.size() > maxVocabWords) {
        ids.clear();
        words.clear();
        sims.clear();
    }
    const int next = static_cast<int>(words.size());
    ids.emplace(word, next);
    words.push_back(word);
    return next;
}

std::vector<int> ReadAlong::Vocab::idsOf(const std::vector<std::string>& list)
{
    std::vector<int> out;
    out.reserve(list.size());
    for (const auto& w : list) out.push_back(id(w));
    return out;
}

double ReadAlong::Vocab::sim(int i, int j)
{
    if (i == j) return 1;
    // Packs the ordered pair into one key: ids 1 and 2 give 16777218. This needs ids below 2^24,
    // which maxVocabWords ensures; raising that limit past 2^24 would let pairs collide.
    const std::uint64_t key = (static_cast<std::uint64_t>(i) << 24) | static_cast<std::uint64_t>(j);
    if (const auto it = sims.find(key); it != sims.end()) return it->second;
    const double value = ReadAlong::similarity(words[static_cast<std::size_t>(i)], words[static_cast<std::size_t>(j)]);
    if (sims.size() > maxCachedPairs) sims.clear();
    sims.emplace(key, value);
    return value;
}

// Repeated words share a column: in an empty table "gott ruft gott" yields 0, 1, 0.
std::vector<int> ReadAlong::Table::columnsFor(const std::vector<std::string>& list, Vocab& vocab)
{
    std::vector<int> out;
    out.reserve(list.size());
    for (const auto& w : list) {
        const int id = vocab.id(w);
        if (const auto it = columns.find(id); it != columns.end()) {
            out.push_back(it->second);
            continue;
        }
        const int column = static_cast<int>(columnWords.size());
        columns.emplace(id, column);
        columnWords.push_back(w);
        // Cached rows have one value per column known when they were made, so a new column makes
        // them too short.
        rows.clear();
        out.push_back(column);
    }
    return out;
}

const std::vector<double>& ReadAlong::Table::row(const std::string& spoken) { return entry(spoken).values; }

const ReadAlong::Table::Row& ReadAlong::Table::entry(const std::string& spoken)
{
    if (const auto it = rows.find(spoken); it != rows.end()) return it->second;
    Row made;
    made.values.reserve(columnWords.size());
    for (const auto& column : columnWords) {
        const double s = ReadAlong::similarity(column, spoken);
        // The size before the push is this column's number, which also keeps `like` ascending, as
        // ReadAlongProgress::matchesOf requires.
        if (s > 0) made.like.push_back(static_cast<int>(made.values.size()));
        made.values.push_back(s);
    }
    // Clearing comes before the insert, so the returned row is in the cache even when it alone
    // exceeds the limit. With 1,000 columns, at most 4,000 rows are kept.
    if (rows.size() > maxCachedRows || (rows.size() + 1) * columnWords.size() > maxCachedCells) rows.clear();
    return rows.emplace(spoken, std::move(made)).first->second;
}

std::optional<ReadAlong::Match> ReadAlong::align(const std::vector<int>& columns, const std::vector<bool>& content,
                                                 const std::vector<std::vector<double>>& rows)
{
    return readAlongAlign(static_cast<int>(columns.size()), static_cast<int>(rows.size()), content, [&](int i, int j) {
        const auto& row = rows[static_cast<std::size_t>(j)];
        const auto column = static_cast<std::size_t>(columns[static_cast<std::size_t>(i)]);
        // A column beyond the end of a row counts as unlike.
        return column < row.size() ? row[column] : 0.0;
    });
}

std::optional<ReadAlong::Match> ReadAlong::align(const std::vector<const double*>& textSimilarities, int n,
                                                 const std::vector<bool>& content,
                                                 const std::vector<std::uint8_t>* live)
{
    return readAlongAlign(
        static_cast<int>(textSimilarities.size()), n, content,
        [&](int i, int j) { return textSimilarities[static_cast<std::size_t>(i)][j]; }, live);
}

std::optional<ReadAlong::Match> ReadAlong::align(const std::vector<int>& textIDs, const std::vector<bool>& content,
                                                 const std::vector<int>& spoken, Vocab& vocab)
{
    return readAlongAlign(
        static_cast<int>(textIDs.size()), static_cast<int>(spoken.size()), content, [&](int i, int j) {
            return vocab.sim(textIDs[static_cast<std::size_t>(i)], spoken[static_cast<std::size_t>(j)]);
        });
}

std::optional<ReadAlong::Match> ReadAlong::align(const Text& text, const std::vector<std::string>& spoken)
{
    // Both lists must be numbered by the same vocabulary, or equal words would get different ids.
    Vocab vocab;
    const auto textIDs = vocab.idsOf(text.words);
    const auto spokenIDs = vocab.idsOf(spoken);
    return align(textIDs, text.content, spokenIDs, vocab);
}

double ReadAlong::Match::progress() const
{
    if (m <= 0) return 0;
    // endS counts from 0, hence the + 1: a hit ending at word 5 of 8 gives 0.75. A match without a
    // hit has endS -1 and gives 0.
    return static_cast<double>(endS + 1) / static_cast<double>(m);
}

// Two content words are required, so a run of common function words does not anchor a hit.
bool ReadAlong::Match::anchored() const { return matches >= 3 && contents >= 2; }

// With 10 spoken words and a slack of 2, the hit must end at index 7 or later.
bool ReadAlong::Match::readingNow(int slack) const { return endW >= n - 1 - slack; }

bool ReadAlong::Match::strongStart() const
{
    const int span = std::max(1, endW - startW + 1);
    // Density over the spoken stretch: a span of 8 words needs 5 matches, as 4 fall short of 4.4.
    if (static_cast<double>(matches) < 0.55 * span) return false;
    if (m > 8) {
        // A hit that begins after the text's first four words needs more proof, since a start is
        // expected near the top.
        if (startS > 3) return matches >= 6 && contents >= 4;
        return matches >= 4 && contents >= 3;
    }
    // Short texts must be matched almost whole: 3 words for up to 4, 3 of 5, 6 of 8. A text of one
    // or two words cannot reach this, as each match uses up a text word.
    const bool enough = m <= 4 ? matches >= 3 : matches >= m - 2;
    return enough && contents >= 2;
}

} // namespace kelvane
