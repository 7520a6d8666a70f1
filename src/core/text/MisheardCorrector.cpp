#include "core/text/MisheardCorrector.hpp"

#include <algorithm>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/text/GlossaryIndex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

bool separatesPhraseWords(char32_t c) { return text::isWhitespace(c) || c == U'-' || c == U'\u2013'; }

std::vector<std::string> phraseWords(std::string_view key)
{
    std::vector<std::string> words;
    for (std::size_t begin = 0; begin <= key.size();) {
        std::size_t end = key.find(' ', begin);
        if (end == std::string_view::npos) end = key.size();
        words.emplace_back(key.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

// A full stop directly followed by a letter ("gott.Er") reads as a word run on, so the
// replacement goes in lower case there.
bool runsOnAfterFullStop(std::string_view t, std::size_t end)
{
    if (end + 1 >= t.size() || t[end] != '.') return false;
    const char32_t next = text::decodeAt(t, end + 1).codePoint;
    return next <= 0xFFFF && text::isLetterOrMark(next);
}

// Below this many forms one pattern of all of them is fast enough.
constexpr std::size_t prefilterFrom = 64;

// Case-folded runs of letters, marks and numbers (NFC): the words a form can start with.
template <class F> void forEachRun(std::string_view t, F f)
{
    const std::string folded = text::nfc(text::foldCase(t));
    std::size_t start = 0;
    bool inRun = false;
    for (std::size_t i = 0; i <= folded.size();) {
        bool alnum = false;
        std::size_t length = 1;
        if (i < folded.size()) {
            const auto d = text::decodeAt(folded, i);
            alnum = text::isAlphanumericScalar(d.codePoint);
            length = d.length;
        }
        if (alnum && !inRun) start = i;
        if (!alnum && inRun && !f(std::string_view(folded).substr(start, i - start))) return;
        inRun = alnum;
        i += length;
    }
}

} // namespace

std::string MisheardCorrector::patternOf(const std::vector<std::string>& alternatives,
                                         const std::vector<std::size_t>* chosen)
{
    std::string joined;
    const std::size_t count = chosen ? chosen->size() : alternatives.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) joined += '|';
        joined += alternatives[chosen ? (*chosen)[i] : i];
    }
    // The word boundaries are compiled case-sensitively: the case closure of \p{L} costs ICU
    // milliseconds per pattern and changes nothing (every case variant of a letter is a letter).
    return "(?-i:(?<![\\p{L}\\p{N}]))(?:" + joined + ")(?-i:(?![\\p{L}\\p{N}]))";
}

std::optional<text::Regex> MisheardCorrector::patternFor(std::string_view t) const
{
    if (alternatives_.size() < prefilterFrom) return regex_;
    std::vector<std::size_t> chosen = withoutRun_;
    forEachRun(t, [&](std::string_view run) {
        if (auto it = byFirstRun_.find(run); it != byFirstRun_.end())
            chosen.insert(chosen.end(), it->second.begin(), it->second.end());
        return true;
    });
    if (chosen.empty()) return std::nullopt;
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return text::Regex(patternOf(alternatives_, &chosen), text::Regex::Options{.caseInsensitive = true});
}

std::string MisheardCorrector::phraseKey(std::string_view t)
{
    const std::string lowered = text::nfc(text::lower(t));
    std::string key;
    std::size_t i = 0;
    bool inWord = false;
    while (i < lowered.size()) {
        const auto d = text::decodeAt(lowered, i);
        if (separatesPhraseWords(d.codePoint)) {
            inWord = false;
        } else {
            if (!inWord && !key.empty()) key += ' ';
            inWord = true;
            key.append(lowered, i, d.length);
        }
        i += d.length;
    }
    return key;
}

MisheardCorrector::MisheardCorrector(const std::vector<GlossaryEntry>& entries)
{
    for (const auto& entry : entries) {
        for (const auto& form : entry.misheard) {
            std::string key = phraseKey(form.heard);
            if (key.empty()) continue;
            std::string replacement(text::trimBlanks(form.replace ? *form.replace : entry.term));
            if (replacement.empty() || phraseKey(replacement) == key || rules_.contains(key)) continue;
            Rule rule{std::move(replacement), {}};
            for (const auto& word : form.context) rule.context.push_back(text::nfc(text::lower(word)));
            rules_.emplace(std::move(key), std::move(rule));
        }
    }
    if (rules_.empty()) return;

    struct Ordered {
        std::size_t words;
        std::size_t characters;
        const std::string* key;
    };
    std::vector<Ordered> ordered;
    for (const auto& [key, rule] : rules_)
        ordered.push_back(
            {static_cast<std::size_t>(std::count(key.begin(), key.end(), ' ')) + 1, text::graphemeCount(key), &key});
    std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
        if (a.words != b.words) return a.words > b.words;
        if (a.characters != b.characters) return a.characters > b.characters;
        return *a.key < *b.key;
    });

    for (const auto& o : ordered) {
        std::string alternative;
        for (const auto& word : phraseWords(*o.key)) {
            if (!alternative.empty()) alternative += "[\\s\\-\u2013]+";
            alternative += text::Regex::escape(word);
        }
        const std::size_t index = alternatives_.size();
        alternatives_.push_back(std::move(alternative));
        bool anchored = false;
        forEachRun(*o.key, [&](std::string_view run) {
            byFirstRun_[std::string(run)].push_back(index);
            anchored = true;
            return false;
        });
        if (!anchored) withoutRun_.push_back(index);
    }
    const std::string pattern = patternOf(alternatives_, nullptr);
    try {
        regex_.emplace(pattern, text::Regex::Options{.caseInsensitive = true});
    } catch (const text::TextError& e) {
        spdlog::warn("Korrektur der Verhörer nicht möglich: {}", e.what());
    }
}

MisheardCorrector::Result MisheardCorrector::correct(std::string_view input, std::string_view context) const
{
    Result unchanged{std::string(input), 0, {}};
    if (!regex_ || input.empty()) return unchanged;
    // The pattern holds NFC text; a decomposed sentence is matched in its composed form.
    std::string composed;
    std::string_view t = input;
    if (!text::isNFC(input)) {
        composed = text::nfc(input);
        t = composed;
    }
    const auto pattern = patternFor(t);
    if (!pattern) return unchanged;
    const auto found = pattern->findAll(t);
    if (found.empty()) return unchanged;

    Result result;
    std::size_t cursor = 0;
    std::optional<std::vector<std::string>> contextTokens;
    for (const auto& match : found) {
        const auto range = match.range();
        const std::string_view matched = t.substr(range.begin, range.end - range.begin);
        const std::string key = phraseKey(matched);
        const auto rule = rules_.find(key);
        if (rule == rules_.end()) continue;
        if (!rule->second.context.empty()) {
            if (!contextTokens) contextTokens = GlossaryIndex::tokens(std::string(t) + " " + std::string(context));
            const bool applies =
                std::any_of(contextTokens->begin(), contextTokens->end(), [&](const std::string& token) {
                    return std::any_of(rule->second.context.begin(), rule->second.context.end(),
                                       [&](const std::string& word) { return token.starts_with(word); });
                });
            if (!applies) continue;
        }
        result.text.append(t.substr(cursor, range.begin - cursor));
        cursor = range.end;
        const std::string& replacement = rule->second.replacement;
        result.text += runsOnAfterFullStop(t, range.end) ? text::lower(replacement) : replacement;
        ++result.count;
        result.forms.push_back(key + " \u2192 " + replacement);
    }
    if (result.count == 0) return unchanged;
    result.text.append(t.substr(cursor));
    return result;
}

} // namespace kelvane
