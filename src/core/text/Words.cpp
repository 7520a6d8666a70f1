#include "core/text/Words.hpp"

#include <initializer_list>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

bool isSeparator(std::string_view grapheme)
{
    auto c = text::firstCodePoint(grapheme);
    return c && (text::isWhitespace(*c) || text::isLineBreak(*c));
}

bool firstIs(std::string_view grapheme, bool (*property)(char32_t))
{
    auto c = text::firstCodePoint(grapheme);
    return c && property(*c);
}

bool isAnyOf(std::string_view grapheme, std::initializer_list<std::string_view> options)
{
    for (auto o : options)
        if (grapheme == o) return true;
    return false;
}

bool isEndMark(std::string_view g) { return isAnyOf(g, {"!", "?", "\u2026"}); }

bool isClosing(std::string_view g)
{
    return isAnyOf(g, {"\"", "\u201C", "\u201D", "'", "\u2019", ")", "!", "?", "\u2026", "."});
}

WordSet makeSet(std::initializer_list<const char*> words)
{
    WordSet set;
    for (const char* w : words) set.insert(text::nfc(w));
    return set;
}

bool isOrdinalFollower(std::string_view word)
{
    std::string key = sentenceWordKey(word);
    if (ordinalFollowers().contains(key)) return true;
    // The feast days and the days of a story: "am 1. Weihnachtstag", "am 2. Feiertag", "am 3. Tage".
    if (key.ends_with("tag") || key.ends_with("tage")) return true;
    for (const auto& book : numberedBookNames()) {
        if (key.starts_with(book)) return true;
        if (book.starts_with(key) && text::graphemeCount(key) >= 3) return true;
    }
    return false;
}

// Whether the full stop at grapheme `p` belongs to an abbreviation, ordinal or reference
// and so ends no sentence.
bool isAbbreviationStop(const std::vector<std::string_view>& g, std::size_t p)
{
    std::size_t wordStart = p;
    while (wordStart > 0 && !firstIs(g[wordStart - 1], text::isWhitespace)) --wordStart;
    std::string raw;
    for (std::size_t i = wordStart; i < p; ++i) raw += g[i];
    std::string lowered = sentenceWordKey(raw);
    std::string word(text::trimIf(lowered, [](char32_t c) { return c == '(' || c == '"' || c == U'\u201C'; }));
    if (word.empty()) return false;

    const auto& abbreviations = sentenceAbbreviations();
    if (abbreviations.contains(word)) return true;
    std::string withStop = word + ".";
    for (const auto& a : abbreviations)
        if (a.starts_with(withStop)) return true;

    const bool spaceFollows = p + 1 < g.size() && firstIs(g[p + 1], text::isWhitespace);
    std::size_t next = p + 1;
    if (spaceFollows)
        while (next < g.size() && firstIs(g[next], text::isWhitespace)) ++next;

    if (numberAbbreviations().contains(word)) return next < g.size() && firstIs(g[next], text::isNumber);

    auto wordGraphemes = text::graphemes(word);
    for (auto wg : wordGraphemes)
        if (!firstIs(wg, text::isNumber)) return false;
    if (!spaceFollows || next >= g.size() || !firstIs(g[next], text::isUppercase) || wordGraphemes.size() > 2)
        return false;
    std::string letters;
    for (std::size_t i = next; i < g.size() && firstIs(g[i], text::isLetter); ++i) letters += g[i];
    return isOrdinalFollower(letters);
}

bool mayHoldEndMark(std::string_view t)
{
    return t.find_first_of(".!?") != std::string_view::npos || t.find("\u2026") != std::string_view::npos;
}

} // namespace

std::vector<std::string> splitOnSpaces(std::string_view s)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= s.size()) {
        const std::size_t space = s.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? s.size() : space;
        if (end > at) out.emplace_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> splitWords(std::string_view t)
{
    std::vector<std::string> words;
    std::string current;
    for (auto g : text::graphemes(t)) {
        if (isSeparator(g)) {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current += g;
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::string normalizedWords(std::string_view t)
{
    std::string out;
    out.reserve(t.size());
    bool inWord = false;
    for (auto g : text::graphemes(t)) {
        if (isSeparator(g)) {
            inWord = false;
            continue;
        }
        if (!inWord && !out.empty()) out += ' ';
        inWord = true;
        out += g;
    }
    return out;
}

std::vector<std::string> letterWords(std::string_view t)
{
    std::vector<std::string> words;
    std::string current;
    for (auto g : text::graphemes(t)) {
        char32_t c = *text::firstCodePoint(g);
        if (text::isLetter(c) || c == '\'' || c == U'\u2019') {
            current += g;
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::size_t wordCount(std::string_view t)
{
    std::size_t count = 0;
    bool inWord = false;
    for (auto g : text::graphemes(t)) {
        bool separator = isSeparator(g);
        if (!separator && !inWord) ++count;
        inWord = !separator;
    }
    return count;
}

std::optional<std::size_t> findSentenceEnd(std::string_view t)
{
    if (t.empty() || !mayHoldEndMark(t)) return std::nullopt;
    auto g = text::graphemes(t);
    const auto offsetOf = [&](std::size_t i) {
        return i < g.size() ? static_cast<std::size_t>(g[i].data() - t.data()) : t.size();
    };
    std::size_t i = 0;
    while (i < g.size()) {
        bool candidate = isEndMark(g[i]) || (g[i] == "." && !isAbbreviationStop(g, i));
        if (!candidate) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < g.size() && isClosing(g[j])) ++j;
        if (j == g.size() || firstIs(g[j], text::isWhitespace)) return offsetOf(j);
        i = j;
    }
    return std::nullopt;
}

std::string sentenceWordKey(std::string_view word) { return text::nfc(text::lower(word)); }

const WordSet& sentenceAbbreviations()
{
    static const WordSet set =
        makeSet({"z.b", "d.h",  "u.a", "o.ä", "s.o",   "s.u",  "v.a",  "z.t",   "bzw", "usw", "etc", "ca",
                 "dr",  "prof", "nr",  "vgl", "st",    "hl",   "joh",  "matth", "mt",  "mk",  "lk",  "röm",
                 "kor", "gal",  "eph", "kol", "thess", "hebr", "offb", "jes",   "jer", "ps",  "kap", "vers"});
    return set;
}

const WordSet& numberAbbreviations()
{
    static const WordSet set = makeSet({"tim", "phil"});
    return set;
}

const WordSet& ordinalFollowers()
{
    static const WordSet set = makeSet({"januar", "februar", "märz", "april", "mai", "juni", "juli", "august",
                                        "september", "oktober", "november", "dezember", "sonntag", "advent",
                                        // The readings and the hymns: "im 21. Kapitel", "die 3. Strophe".
                                        "kapitel", "vers", "strophe"});
    return set;
}

const std::vector<std::string>& numberedBookNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* n :
             {"korinther", "mose", "petrus", "johannes", "timotheus", "thessalonicher", "samuel", "könige", "chronik"})
            out.push_back(text::nfc(n));
        return out;
    }();
    return names;
}

namespace {
constexpr std::initializer_list<const char*> germanClauseStarters = {
    "dass", "weil",    "wenn",   "ob",      "obwohl", "damit", "während", "nachdem", "bevor",
    "als",  "falls",   "sobald", "solange", "sodass", "indem", "bis",     "seitdem", "denn",
    "aber", "sondern", "und",    "oder",    "doch",   "sonst", "deshalb", "darum",   "also"};
} // namespace

const WordSet& clauseStarters()
{
    static const WordSet set = makeSet(germanClauseStarters);
    return set;
}

const WordSet& extendedClauseStarters()
{
    static const WordSet set = [] {
        WordSet out = clauseStarters();
        for (const char* w :
             {"der",     "die",     "das",     "dem",     "den",      "deren",    "dessen",   "denen",    "welche",
              "welcher", "welches", "welchem", "welchen", "wie",      "wo",       "was",      "warum",    "wieso",
              "weshalb", "wer",     "wen",     "wem",     "wann",     "woher",    "wohin",    "womit",    "worauf",
              "wodurch", "dann",    "da",      "so",      "deswegen", "trotzdem", "außerdem", "um",       "ohne",
              "statt",   "anstatt", "sowie",   "wobei",   "which",    "who",      "whom",     "whose",    "that",
              "and",     "but",     "or",      "because", "if",       "when",     "while",    "although", "though",
              "then",    "where",   "since",   "unless",  "until",    "after",    "before",   "as",       "whereas",
              "what",    "why",     "how"})
            out.insert(text::nfc(w));
        return out;
    }();
    return set;
}

} // namespace kelvane
