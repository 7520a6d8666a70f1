#include "core/speech/RepetitionLoop.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include <zlib.h>

#include "core/text/Text.hpp"

namespace kelvane::repetition {

namespace {

// Longer phrases are not looked for: the loops Whisper falls into are two clauses at most. It
// goes round a preacher's parallel phrases too ("some of us have run out of money, some of us
// have run out of patience, and", 17 words, and again).
constexpr std::size_t longestPhrase = 32;

struct Word {
    std::string key;
    // Where the word ends in the text, in bytes.
    std::size_t end = 0;
};

std::vector<Word> wordsOf(std::string_view text)
{
    std::vector<Word> words;
    std::string current;
    std::size_t at = 0;
    std::size_t lastEnd = 0;
    while (at < text.size()) {
        auto decoded = text::decodeAt(text, at);
        at += decoded.length;
        if (text::isAlphanumericScalar(decoded.codePoint)) {
            text::appendUTF8(current, decoded.codePoint);
            lastEnd = at;
            continue;
        }
        if (!current.empty()) words.push_back({text::lower(current), lastEnd});
        current.clear();
    }
    if (!current.empty()) words.push_back({text::lower(current), lastEnd});
    return words;
}

bool samePhrase(const std::vector<Word>& words, std::size_t a, std::size_t b, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        if (words[a + k].key != words[b + k].key) return false;
    return true;
}

std::optional<Loop> firstLoop(const std::vector<Word>& words)
{
    for (std::size_t first = 0; first < words.size(); ++first) {
        for (std::size_t n = 1; n <= longestPhrase && first + 2 * n <= words.size(); ++n) {
            std::size_t times = 1;
            while (first + (times + 1) * n <= words.size() && samePhrase(words, first, first + times * n, n)) ++times;
            if (times >= loopTimes(n)) return Loop{first, n, times};
        }
    }
    return std::nullopt;
}

} // namespace

std::size_t loopTimes(std::size_t words)
{
    if (words <= 2) return 4;
    if (words <= 4) return 3;
    return 2;
}

std::optional<Loop> findLoop(std::string_view text) { return firstLoop(wordsOf(text)); }

std::string cutAtLoop(std::string_view text)
{
    auto words = wordsOf(text);
    auto loop = firstLoop(words);
    if (!loop) return std::string(text::trim(text));
    auto end = words[loop->firstWord + loop->phraseWords - 1].end;
    // A closing mark right after the phrase stays with it ("… minds." / "… Amen!"); a comma goes.
    if (end < text.size() && (text[end] == '.' || text[end] == '!' || text[end] == '?')) ++end;
    auto kept = text::trim(text.substr(0, end));
    while (!kept.empty() && (kept.back() == ',' || kept.back() == ';' || kept.back() == ':')) kept.remove_suffix(1);
    return std::string(text::trim(kept));
}

bool sameWords(std::string_view a, std::string_view b)
{
    auto x = wordsOf(a), y = wordsOf(b);
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](const Word& l, const Word& r) { return l.key == r.key; });
}

std::size_t wordCount(std::string_view text) { return wordsOf(text).size(); }

double compressionRatio(std::string_view text)
{
    if (text.empty()) return 0;
    uLongf size = compressBound(uLong(text.size()));
    std::vector<Bytef> packed(size);
    if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK ||
        size == 0)
        return 0;
    return double(text.size()) / double(size);
}

bool trigramRepeats(std::string_view text, std::size_t most)
{
    auto words = wordsOf(text);
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> seen;
    for (std::size_t i = 0; i + 3 <= words.size(); ++i)
        if (++seen[{words[i].key, words[i + 1].key, words[i + 2].key}] > most) return true;
    return false;
}

} // namespace kelvane::repetition
