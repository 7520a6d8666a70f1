#include "core/speakers/SpeechParts.hpp"

#include <set>

#include "core/speakers/SilenceTrim.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

std::size_t charCount(std::string_view s) { return text::graphemeCount(s); }

const std::set<std::string>& clauseAbbreviations()
{
    static const std::set<std::string> all{"dr.",  "mr.", "mrs.", "ms.",  "prof.", "sr.",  "jr.", "st.",
                                           "etc.", "vs.", "i.e.", "e.g.", "z.b.",  "bzw.", "ca.", "nr."};
    return all;
}

const std::set<std::string>& breakConjunctions()
{
    static const std::set<std::string> all{
        "and",    "but",  "or",    "because", "which", "that",   "so",    "when",   "where", "who",  "while",
        "if",     "then", "since", "until",   "und",   "aber",   "oder",  "weil",   "denn",  "dass", "wenn",
        "wo",     "als",  "damit", "y",       "pero",  "porque", "que",   "cuando", "et",    "mais", "parce",
        "quand",  "qui",  "i",     "ale",     "bo",    "że",     "kiedy", "и",      "но",    "что",  "когда",
        "потому", "і",    "але",   "що",      "коли",  "ve",     "ama",   "çünkü"};
    return all;
}

bool endsWithAny(std::string_view word, std::initializer_list<std::string_view> ends)
{
    for (auto e : ends)
        if (word.ends_with(e)) return true;
    return false;
}

bool endsClause(std::string_view word)
{
    if (endsWithAny(word, {",", ";", ":", "!", "?", "…"})) return true;
    if (word.find("—") != std::string_view::npos || word.find("–") != std::string_view::npos) return true;
    if (word.ends_with(".")) return !clauseAbbreviations().contains(text::lower(word));
    for (auto close : {"\"", "”", "’", "»", ")"}) {
        std::string_view c(close);
        if (word.ends_with(c)) {
            auto before = word.substr(0, word.size() - c.size());
            if (endsWithAny(before, {".", "!", "?", ",", ";", ":"})) return true;
        }
    }
    return false;
}

std::vector<std::string> words(std::string_view s)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string joined(const std::vector<std::string>& w, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += w[i];
    }
    return out;
}

std::string strippedOfPunctuation(const std::string& word)
{
    std::string out;
    for (auto g : text::graphemes(word)) {
        const bool punct = g.size() == 1 && std::ispunct(static_cast<unsigned char>(g[0]));
        if (!punct) out += g;
    }
    return text::lower(out);
}

std::string firstCharacters(std::string_view s, std::size_t n)
{
    auto g = text::graphemes(s);
    if (g.size() <= n) return std::string(s);
    return std::string(s.substr(0, static_cast<std::size_t>(g[n].data() - s.data())));
}

// A clause longer than the limit, in pieces of at most `limit` characters.
std::vector<std::string> cutClause(const std::string& clause, std::size_t limit)
{
    std::vector<std::string> pieces;
    std::vector<std::string> w = words(clause);
    while (!w.empty()) {
        if (charCount(joined(w, 0, w.size())) <= limit) {
            pieces.push_back(joined(w, 0, w.size()));
            break;
        }
        std::size_t n = 0;
        while (n < w.size() && charCount(joined(w, 0, n + 1)) <= limit - 1) ++n;
        if (n == 0) {
            std::string head = firstCharacters(w[0], limit - 1);
            pieces.push_back(head + ",");
            w[0] = w[0].substr(head.size());
            if (w[0].empty()) w.erase(w.begin());
            continue;
        }
        for (std::size_t k = n - 1; k >= std::max<std::size_t>(n / 2, 1); --k) {
            if (breakConjunctions().contains(strippedOfPunctuation(w[k]))) {
                n = k;
                break;
            }
            if (k == 0) break;
        }
        std::string piece = joined(w, 0, n);
        if (!endsWithAny(piece, {".", "!", "?", ",", ";", ":", "…"})) piece += ",";
        pieces.push_back(std::move(piece));
        w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return pieces;
}

} // namespace

int SpeechParts::maxLength(std::string_view language)
{
    const std::string code = text::lower(language);
    return code == "ko" || code == "ja" ? maxLengthCJK : maxLengthLatin;
}

std::vector<std::string> SpeechParts::split(std::string_view input, int maxLength)
{
    const std::string trimmed(text::trim(input));
    if (trimmed.empty()) return {};
    const auto limit = static_cast<std::size_t>(std::max(maxLength, 0));
    if (maxLength <= 7 || charCount(trimmed) <= limit) return {trimmed};

    std::vector<std::string> clauses;
    std::vector<std::string> current;
    for (auto& word : words(trimmed)) {
        const bool ends = endsClause(word);
        current.push_back(std::move(word));
        if (ends) {
            clauses.push_back(joined(current, 0, current.size()));
            current.clear();
        }
    }
    if (!current.empty()) clauses.push_back(joined(current, 0, current.size()));

    std::vector<std::string> pieces;
    for (const auto& clause : clauses) {
        if (charCount(clause) <= limit) {
            pieces.push_back(clause);
            continue;
        }
        for (auto& piece : cutClause(clause, limit)) pieces.push_back(std::move(piece));
    }

    std::vector<std::string> parts;
    std::string part;
    for (const auto& piece : pieces) {
        if (part.empty()) {
            part = piece;
        } else if (charCount(part) + 1 + charCount(piece) <= limit) {
            part += " " + piece;
        } else {
            parts.push_back(std::move(part));
            part = piece;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

std::vector<std::int16_t> SpeechParts::join(const std::vector<std::vector<std::int16_t>>& parts,
                                            const std::vector<std::string>& texts, double sampleRate)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i >= 1 && i - 1 < texts.size()) {
            const auto previous = text::trim(texts[i - 1]);
            if (endsWithAny(previous, {".", "!", "?", "…"}))
                out.insert(out.end(), static_cast<std::size_t>(sampleRate * sentenceGap), 0);
        }
        const auto trimmed =
            SilenceTrim::trim(parts[i], sampleRate, i == 0 ? 0.1 : innerLead, 0.08, 0.25, SilenceTrim::Edges::short_);
        out.insert(out.end(), trimmed.begin(), trimmed.end());
    }
    return out;
}

} // namespace kelvane
