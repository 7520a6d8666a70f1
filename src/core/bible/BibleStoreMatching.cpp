// Deciding whether a recognised sentence is the reading of a prepared verse.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "core/bible/BibleStore.hpp"
#include "core/text/EditDistance.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

// A verse needs this many normalized words to be a candidate at all.
constexpr std::size_t minimumVerseWords = 3;
// Word-set overlap below which the edit distance is not worth computing.
constexpr double minimumOverlap = 0.4;

bool isASCIIWordByte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// True for a word of ASCII digits that fits 64 bits: "16" counts, "3rd" does not, and a run of
// twenty digits stays an ordinary word.
bool isLeadingNumber(std::string_view word)
{
    if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// The normalized words of a text as views into `lowered` (its lower-cased form) or, for
// words that need canonical composition, into `composed`. Both must outlive the views.
void splitNormalized(std::string_view input, std::string& lowered, std::deque<std::string>& composed,
                     std::vector<std::string_view>& words)
{
    // The buffers are refilled for each text, which ends the validity of all views from the
    // previous call.
    lowered = text::lower(input);
    composed.clear();
    words.clear();
    std::size_t begin = 0;
    bool ascii = true;
    // Closes the word from `begin` to `end`. Two separators in a row leave an empty run, which
    // adds nothing.
    auto finish = [&](std::size_t end) {
        if (end > begin) {
            const std::string_view word(lowered.data() + begin, end - begin);
            // Canonically equivalent spellings must compare equal; ASCII is already in NFC.
            if (ascii || text::isNFC(word)) {
                words.push_back(word);
            } else {
                // A deque keeps its elements in place when it grows. In a vector, short strings
                // would move with their characters and leave earlier views dangling.
                composed.push_back(text::nfc(word));
                words.emplace_back(composed.back());
            }
        }
        ascii = true;
    };
    std::size_t at = 0;
    while (at < lowered.size()) {
        const auto byte = static_cast<unsigned char>(lowered[at]);
        if (byte < 0x80) {
            // Upper case needs no test after lowering. An apostrophe separates, so "don't" gives
            // "don" and "t", in sentences and verses alike.
            if (!isASCIIWordByte(byte)) {
                finish(at);
                begin = at + 1;
            }
            ++at;
            continue;
        }
        const auto d = text::decodeAt(lowered, at);
        if (text::isWordCharacter(d.codePoint)) {
            ascii = false;
        } else {
            finish(at);
            // Skips the separator's whole byte sequence, so that none of its bytes start the next
            // word.
            begin = at + d.length;
        }
        at += d.length;
    }
    finish(at);
    // Drops one number at most: "16 Denn also" gives "denn", "also", but "3 16 Denn" keeps "16". A
    // text of just a number ends up empty.
    if (!words.empty() && isLeadingNumber(words.front())) words.erase(words.begin());
}

std::vector<std::string> uniqueSorted(std::vector<std::string> words)
{
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// Walks both lists in step, which requires them sorted and without duplicates, as uniqueSorted()
// leaves them. {a, b, c} and {b, c, d} share 2 of 4 words, giving 0.5; two empty lists give 0.
double jaccardOfSets(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::size_t common = 0;
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else {
            ++common;
            ++i;
            ++j;
        }
    }
    const std::size_t unionSize = a.size() + b.size() - common;
    return unionSize == 0 ? 0.0 : static_cast<double>(common) / static_cast<double>(unionSize);
}

// Relates the distance to the longer text: 2 edits between 10 and 12 words give 1 - 2/12, about
// 0.83. Two empty texts count as equal, unlike in jaccardOfSets().
double similarityOf(std::size_t d, std::size_t lengthA, std::size_t lengthB)
{
    const std::size_t m = std::max(lengthA, lengthB);
    return m == 0 ? 1.0 : 1.0 - static_cast<double>(d) / static_cast<double>(m);
}

} // namespace

std::vector<std::string> BibleStore::normalizedWords(std::string_view input)
{
    std::string lowered;
    std::deque<std::string> composed;
    std::vector<std::string_view> views;
    splitNormalized(input, lowered, composed, views);
    // Copies the words, since the views point into locals that end here.
    return {views.begin(), views.end()};
}

double BibleStore::jaccard(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return jaccardOfSets(uniqueSorted(a), uniqueSorted(b));
}

std::size_t BibleStore::levenshteinDistance(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return text::editDistance(a, b);
}

double BibleStore::levenshteinSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    return similarityOf(text::editDistance(a, b), a.size(), b.size());
}

std::optional<VerseMatch> BibleStore::match(std::string_view sentence, const std::vector<PreparedVerse>& verses,
                                            double threshold)
{
    const auto words = normalizedWords(sentence);
    if (words.size() < minimumWords) return std::nullopt;

    // Sentence words as small numbers, so each verse is compared by integers and needs no
    // strings of its own; a verse word that the sentence lacks equals no sentence word.
    std::unordered_map<std::string_view, int> ids;
    std::vector<int> sentenceIDs;
    sentenceIDs.reserve(words.size());
    // A repeated word gets its first number again: "und er sah und" becomes 0, 1, 2, 0. The keys
    // are views into `words`, which must therefore stay unchanged while `ids` is used.
    for (const auto& w : words) sentenceIDs.push_back(ids.emplace(w, static_cast<int>(ids.size())).first->second);
    const std::size_t sentenceDistinct = ids.size();

    std::optional<VerseMatch> best;
    std::string lowered;
    std::deque<std::string> composed;
    std::vector<std::string_view> verseWords, unknown;
    std::vector<int> verseIDs;
    std::vector<char> seen(sentenceDistinct);
    for (const auto& verse : verses) {
        splitNormalized(verse.text, lowered, composed, verseWords);
        if (verseWords.size() < minimumVerseWords) continue;
        verseIDs.clear();
        unknown.clear();
        std::fill(seen.begin(), seen.end(), 0);
        std::size_t common = 0;
        for (const auto& w : verseWords) {
            auto it = ids.find(w);
            if (it == ids.end()) {
                // All unknown words may share -1, because the distance compares verse words with
                // sentence words and no sentence word has that number. Their texts are kept to
                // count the distinct ones.
                verseIDs.push_back(-1);
                unknown.push_back(w);
                continue;
            }
            verseIDs.push_back(it->second);
            // Counts a shared word once however often the verse repeats it, so `common` is the
            // size of the intersection.
            if (!seen[static_cast<std::size_t>(it->second)]) {
                seen[static_cast<std::size_t>(it->second)] = 1;
                ++common;
            }
        }
        std::sort(unknown.begin(), unknown.end());
        const auto distinctUnknown =
            static_cast<std::size_t>(std::unique(unknown.begin(), unknown.end()) - unknown.begin());
        // The same measure as jaccard(), without building sets. With 8 distinct sentence words and
        // 10 distinct verse words, 6 of them shared, it is 6 / (8 + 4) = 0.5 and the verse stays
        // in. At least one sentence word exists here, so the divisor is not zero.
        const double overlap = static_cast<double>(common) / static_cast<double>(sentenceDistinct + distinctUnknown);
        if (overlap < minimumOverlap) continue;
        const double s = similarityOf(text::editDistance(sentenceIDs, verseIDs), sentenceIDs.size(), verseIDs.size());
        if (s < threshold) continue;
        // On equal similarity the earlier verse stays. A similarity of 0 is no match, even with a
        // threshold of 0.
        if ((!best && s > 0) || (best && s > best->similarity))
            best = VerseMatch{verse.reference, s, verse.translations};
    }
    return best;
}

std::optional<BibleStore::JoinedMatch> BibleStore::match(std::string_view sentence,
                                                         const std::optional<Previous>& previous,
                                                         const std::vector<PreparedVerse>& verses, double threshold)
{
    // The sentence alone has priority; the previous one is added when it finds nothing by itself.
    if (auto alone = match(sentence, verses, threshold)) return JoinedMatch{std::move(*alone), false};
    // A gap of exactly 1.5 seconds still joins; a negative one, where the sentences overlap, does
    // not.
    if (!previous || previous->gap < 0 || previous->gap > joinWindow) return std::nullopt;
    // The minimum length applies to the joined text, so four words after a sentence of three can
    // match. A verse number opening the second sentence now stands in the middle and stays a word.
    const std::string joined = previous->text + " " + std::string(sentence);
    if (auto together = match(joined, verses, threshold)) return JoinedMatch{std::move(*together), true};
    return std::nullopt;
}

} // namespace kelvane
