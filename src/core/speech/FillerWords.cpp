#include "core/speech/FillerWords.hpp"

#include <initializer_list>
#include <vector>

#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

WordSet fillerWordSet(std::initializer_list<const char*> words)
{
    WordSet set;
    for (const char* w : words) set.insert(text::nfc(w));
    return set;
}

bool isEnglish(const SourceLanguage& source) { return source.rawValue == "en"; }

bool isEdgePunctuation(char32_t c)
{
    switch (c) {
    case U'.':
    case U',':
    case U';':
    case U':':
    case U'!':
    case U'?':
    case U'\u2026':
    case U'-':
    case U'\u2013':
    case U'\u2014':
    case U'"':
    case U'\u201E':
    case U'\u201C':
    case U'\u201D':
    case U'\'':
    case U'\u201A':
    case U'\u2018':
    case U'\u2019':
    case U'\u00AB':
    case U'\u00BB':
    case U'(':
    case U')':
    case U'[':
    case U']': return true;
    default: return false;
    }
}

bool isSentenceEnd(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026'; }
bool isClauseMarkCharacter(char32_t c) { return c == U',' || c == U';' || c == U':'; }

// Maximal runs of letters; everything else, digits included, separates.
std::vector<std::string> letterRuns(std::string_view t)
{
    std::vector<std::string> words;
    std::string current;
    for (auto g : text::graphemes(t)) {
        if (text::isLetter(*text::firstCodePoint(g))) {
            current += g;
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool isHesitation(std::string_view word, bool english)
{
    const std::string key = sentenceWordKey(text::trimIf(word, isEdgePunctuation));
    return FillerWords::hesitations().contains(key) || (english && FillerWords::englishHesitations().contains(key));
}

// Byte offset of the first grapheme whose first code point is a letter, or npos.
std::pair<std::size_t, std::size_t> firstLetter(std::string_view word)
{
    std::size_t offset = 0;
    for (auto g : text::graphemes(word)) {
        if (text::isLetter(*text::firstCodePoint(g))) return {offset, g.size()};
        offset += g.size();
    }
    return {std::string_view::npos, 0};
}

} // namespace

const WordSet& FillerWords::hesitations()
{
    static const WordSet set = fillerWordSet({"ähm", "ähmm", "äh", "ähh", "öhm", "öh", "öhh", "hm", "hmm", "hmmm",
                                              "mhm", "mmh", "mh", "ehm", "uh", "uhm", "erm"});
    return set;
}

const WordSet& FillerWords::englishHesitations()
{
    static const WordSet set = fillerWordSet({"um", "umm"});
    return set;
}

const WordSet& FillerWords::discourseWords()
{
    static const WordSet set =
        fillerWordSet({"okay", "ok", "okey", "hey", "alright", "allright", "ja", "genau", "so", "yeah"});
    return set;
}

const WordSet& FillerWords::answerWords()
{
    static const WordSet set = fillerWordSet({"ja", "yeah"});
    return set;
}

bool FillerWords::isOnlyFiller(std::string_view t, const SourceLanguage& source)
{
    static const text::Regex allRight("all right", {.caseInsensitive = true});
    const auto words = letterRuns(allRight.replaceAll(t, "alright"));
    if (words.empty()) return false;
    if (words.size() == 1 && answerWords().contains(sentenceWordKey(words.front()))) return false;
    const bool english = isEnglish(source);
    for (const auto& word : words) {
        const std::string key = sentenceWordKey(word);
        if (!discourseWords().contains(key) && !hesitations().contains(key) &&
            !(english && englishHesitations().contains(key)))
            return false;
    }
    return true;
}

std::string FillerWords::strippingHesitations(std::string_view t, const SourceLanguage& source)
{
    const bool english = isEnglish(source);
    const auto words = splitWords(t);
    bool any = false;
    for (const auto& w : words)
        if ((any = isHesitation(w, english))) break;
    if (!any) return std::string(t);

    std::vector<std::string> kept;
    bool capitalizeNext = false;
    for (const auto& word : words) {
        if (!isHesitation(word, english)) {
            std::string w = word;
            if (capitalizeNext) {
                if (auto [at, length] = firstLetter(w); at != std::string::npos)
                    w.replace(at, length, text::upper(std::string_view(w).substr(at, length)));
            }
            capitalizeNext = false;
            kept.push_back(std::move(w));
            continue;
        }
        std::string_view rest = word;
        while (!rest.empty() && isSentenceEnd(text::decodeBefore(rest, rest.size()).codePoint))
            rest.remove_suffix(text::decodeBefore(rest, rest.size()).length);
        const std::string_view trailingMarks = std::string_view(word).substr(rest.size());

        if (!trailingMarks.empty() && !kept.empty()) {
            const std::string_view trimmed = text::trimIf(kept.back(), isClauseMarkCharacter);
            const auto last = text::lastCodePoint(trimmed);
            if (!last || !isSentenceEnd(*last)) kept.back() = std::string(trimmed) + std::string(trailingMarks);
        } else if (!word.empty() && word.back() == ',' && !kept.empty() && kept.back().ends_with(',')) {
            kept.back().pop_back();
        }
        if (kept.empty()) {
            auto [at, length] = firstLetter(word);
            if (at != std::string::npos) {
                const auto letter = text::decodeAt(word, at).codePoint;
                if (text::isUppercase(letter)) capitalizeNext = true;
            }
        }
    }

    std::string out;
    for (const auto& w : kept) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

} // namespace kelvane
