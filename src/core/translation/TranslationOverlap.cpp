#include "core/translation/TranslationOverlap.hpp"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

constexpr double clauseRatioToGoOn = 0.5;
constexpr double clauseRatioToAccept = 0.6;
constexpr double coverageToAccept = 0.75;
constexpr double previousCoverageToAccept = 0.5;
constexpr double coverageForDuplicate = 0.85;
constexpr std::size_t minimumWords = 2;
constexpr std::size_t shortPreviousKeys = 4;

bool isClauseMark(char32_t c)
{
    switch (c) {
    case U',':
    case U';':
    case U':':
    case U'.':
    case U'!':
    case U'?':
    case U'\u2026':
    case U'\u060C':
    case U'\u061B':
    case U'\u061F':
    case U'\u2014':
    case U'\u2013': return true;
    default: return false;
    }
}

bool isShortPreviousSentenceEnd(char32_t c)
{
    return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026' || c == U'\u061F';
}

bool isCapitalisingSentenceEnd(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }

bool isOverlapClosing(char32_t c)
{
    return c == U'"' || c == U'\u201C' || c == U'\u201D' || c == U'\'' || c == U'\u2019' || c == U')' || c == U'\u00BB';
}

std::string keyOf(std::string_view word)
{
    std::string lowered = text::nfc(text::lower(word));
    std::string replaced;
    replaced.reserve(lowered.size());
    for (std::size_t i = 0; i < lowered.size();) {
        text::Decoded d = text::decodeAt(lowered, i);
        if (d.codePoint == U'\u2019')
            replaced.push_back('\'');
        else
            replaced.append(lowered, i, d.length);
        i += d.length;
    }
    return std::string(text::trimIf(replaced, [](char32_t c) { return text::isPunctuation(c) || text::isSymbol(c); }));
}

bool arePartners(std::string_view a, std::string_view b)
{
    if (a == b) return true;
    // Fewer than four bytes are fewer than four graphemes; most word pairs end here.
    if (a.size() < 4 || b.size() < 4) return false;
    auto ga = text::graphemes(a);
    auto gb = text::graphemes(b);
    if (ga.size() < 4 || gb.size() < 4) return false;
    std::size_t prefix = 0;
    while (prefix < ga.size() && prefix < gb.size() && ga[prefix] == gb[prefix]) ++prefix;
    std::size_t shorter = std::min(ga.size(), gb.size());
    std::size_t longer = std::max(ga.size(), gb.size());
    std::size_t needed = shorter <= 5 ? 4 : shorter - 2;
    return prefix >= needed && longer - prefix <= 3;
}

bool containsLetterOrDigit(std::string_view word)
{
    for (char32_t c : text::toCodePoints(word))
        if (text::isLetter(c) || text::isNumber(c)) return true;
    return false;
}

bool endsWithShortPreviousSentenceEnd(std::string_view word)
{
    std::string_view core = text::trimIf(word, isOverlapClosing);
    auto last = text::lastCodePoint(core);
    return last && isShortPreviousSentenceEnd(*last);
}

bool endsClause(std::string_view word)
{
    auto last = text::lastCodePoint(word);
    return last && isClauseMark(*last);
}

} // namespace

std::vector<std::string> TranslationOverlap::wordKeys(std::string_view t)
{
    std::vector<std::string> keys;
    for (const auto& word : splitWords(t)) {
        std::string key = keyOf(word);
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

bool TranslationOverlap::sourcesSimilar(std::string_view first, std::string_view second)
{
    const auto keys = wordKeys(first);
    if (keys.empty()) return false;
    auto others = wordKeys(second);
    std::size_t matches = 0;
    for (const auto& key : keys) {
        auto partner =
            std::find_if(others.begin(), others.end(), [&](const std::string& o) { return arePartners(key, o); });
        if (partner == others.end()) continue;
        others.erase(partner);
        ++matches;
    }
    return static_cast<double>(matches) / static_cast<double>(keys.size()) >= 0.5;
}

TranslationOverlap::Result TranslationOverlap::strip(std::string_view previous, std::string_view current,
                                                     const std::optional<std::string>& previousSource,
                                                     const std::optional<std::string>& currentSource)
{
    const auto previousKeys = wordKeys(previous);
    const auto words = splitWords(current);
    if (previousKeys.size() < minimumWords || words.size() < minimumWords) return Unchanged{};
    if (previousSource && currentSource && sourcesSimilar(*previousSource, *currentSource)) return Unchanged{};

    std::unordered_map<std::string, std::size_t> remaining;
    for (const auto& key : previousKeys) ++remaining[key];

    std::size_t total = 0;
    std::size_t cut = 0;
    bool accepted = false;
    const std::size_t last = words.size() - 1;
    for (std::size_t begin = 0; begin <= last;) {
        std::size_t end = begin;
        while (end < last && !endsClause(words[end])) ++end;
        std::size_t clauseMatches = 0;
        for (std::size_t i = begin; i <= end; ++i) {
            std::string key = keyOf(words[i]);
            if (key.empty()) continue;
            auto it = remaining.find(key);
            if (it == remaining.end() || it->second == 0) continue;
            --it->second;
            ++clauseMatches;
            ++total;
        }
        const std::size_t through = end + 1;
        const double clauseRatio = static_cast<double>(clauseMatches) / static_cast<double>(end - begin + 1);
        const double coverage = static_cast<double>(total) / static_cast<double>(through);
        const double previousCoverage = static_cast<double>(total) / static_cast<double>(previousKeys.size());
        if (clauseRatio < clauseRatioToGoOn) break;
        bool acceptable = clauseRatio >= clauseRatioToAccept && coverage >= coverageToAccept &&
                          previousCoverage >= previousCoverageToAccept;
        if (acceptable && total < 3)
            acceptable =
                previousKeys.size() <= shortPreviousKeys && total == 2 && endsWithShortPreviousSentenceEnd(words[end]);
        const bool reachesEnd = end == last;
        if (acceptable && !reachesEnd) {
            cut = through;
            accepted = true;
        } else if (acceptable && coverage >= coverageForDuplicate) {
            return Duplicate{};
        }
        if (reachesEnd) break;
        begin = end + 1;
    }
    if (!accepted) return Unchanged{};

    std::string joined;
    bool meaningful = false;
    for (std::size_t i = cut; i < words.size(); ++i) {
        if (!joined.empty()) joined.push_back(' ');
        joined += words[i];
        meaningful = meaningful || containsLetterOrDigit(words[i]);
    }
    if (joined.empty() || !meaningful) return Duplicate{};

    auto previousEnd = text::lastCodePoint(text::trim(previous));
    auto first = text::firstCodePoint(joined);
    if (previousEnd && isCapitalisingSentenceEnd(*previousEnd) && first && text::isLowercase(*first) &&
        text::isLetter(*first)) {
        std::size_t firstLength = text::byteOffsetOfGrapheme(joined, 1);
        joined = text::upper(std::string_view(joined).substr(0, firstLength)) + joined.substr(firstLength);
    }
    return Trimmed{std::move(joined)};
}

} // namespace kelvane
