/*
 * Finds outline points in spoken German text and works out which running-order entries are
 * headings and what numbers they bear. The spoken text must arrive already folded and in lower
 * case, since the patterns and word comparisons use that form; titles are folded here.
 * `headingNumbers` builds on `headingIDs`, and both rely on `Outline::number` for a number at the
 * start of an entry.
 */
#include "core/running_order/Outline.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

// The texts are folded before they reach these patterns, hence "funfte", "uberschrift".
const text::Regex& outlineOrdinalPattern()
{
    // The inflected ending stays outside the group, so "meinem ersten punkt" captures "erste", the
    // form the number table holds.
    static const text::Regex pattern(
        R"(\b(?:mein|meine|meinem|meiner|unser|unsere|der|die|das|zum|zur)\s+(erste|zweite|dritte|vierte|funfte|sechste|nachste|letzte)[nrms]?\s+(?:punkt|gedanke|gedanken|moglichkeit|prinzip|schlussel|lektion|wahrheit|kategorie|bereich|uberschrift)\b)");
    return pattern;
}

const text::Regex& outlineHeadingPattern()
{
    static const text::Regex pattern(R"(\b(?:meine|die|unsere)\s+uberschrift\s+(?:ist|lautet|heisst|dafur ist)\b)");
    return pattern;
}

const text::Regex& outlineListPattern()
{
    // Each alternative has its own group, so one match fills exactly one of the three.
    static const text::Regex pattern(
        R"(\b(?:(erstens|zweitens|drittens|viertens|funftens)|das\s+(erste|zweite|dritte|vierte|funfte)\s+ist|(?:punkt|nummer)\s+(eins|zwei|drei|vier|funf))\b)");
    return pattern;
}

const text::Regex& outlineScreenPattern()
{
    // The word boundaries at both ends admit whole words only, which is why "video" and "videos"
    // are both listed.
    static const text::Regex pattern(
        R"(\b(?:film ab|video|videos|clip|einspieler|leinwand|leinwanden|bildschirm|auf der folie|auf den folien|hier siehst du|hier seht ihr|da siehst du|da seht ihr|schaut euch|schau dir|guckt euch|seht ihr hier|siehst du hier)\b)");
    return pattern;
}

const std::map<std::string, int, std::less<>>& outlineOrdinalNumbers()
{
    // "nachste" and "letzte" match the ordinal pattern but are left out here, as they name no
    // fixed number.
    static const std::map<std::string, int, std::less<>> table{
        {"erste", 1},   {"zweite", 2},   {"dritte", 3},   {"vierte", 4},   {"funfte", 5},   {"sechste", 6},
        {"erstens", 1}, {"zweitens", 2}, {"drittens", 3}, {"viertens", 4}, {"funftens", 5},
    };
    return table;
}

const std::map<std::string, int, std::less<>>& outlineNumberWords()
{
    static const std::map<std::string, int, std::less<>> table{
        {"eins", 1}, {"zwei", 2}, {"drei", 3}, {"vier", 4}, {"funf", 5},
    };
    return table;
}

const WordSet& outlineTitleStoppwoerter()
{
    // Entries must be in folded spelling ("fur"), because the lookup happens after folding.
    static const WordSet words = [] {
        WordSet w{"und",  "ist",   "in",    "im",   "die",    "der",   "das",    "den",   "dem",    "des",    "ein",
                  "eine", "einer", "einen", "du",   "dich",   "dir",   "ich",    "wir",   "uns",    "ihr",    "es",
                  "fur",  "mit",   "von",   "zu",   "zur",    "zum",   "auf",    "an",    "am",     "bei",    "hat",
                  "habe", "hast",  "deine", "dein", "deinen", "unser", "unsere", "diese", "dieser", "dieses", "was",
                  "wie",  "wo",    "nicht", "auch", "noch",   "so",    "kelvane"};
        return w;
    }();
    return words;
}

std::string outlineFoldLower(std::string_view s) { return text::lower(RunningOrder::fold(s)); }

bool outlineIsWholeNumber(std::string_view s)
{
    // `from_chars` accepts no leading plus, so a sign is taken off first; a sign alone is no
    // number.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole word must be used up: "3." is not a number, nor are digits too large for `long
    // long`.
    return error == std::errc{} && end == s.data() + s.size();
}

// Title words are compared character by character; after folding a code point is a character.
bool outlineWordRule(const std::u32string& w, const std::u32string& t, bool looseRules)
{
    // `w` is the title word and `t` the heard one; the rule is not symmetric.
    const std::size_t lw = w.size(), lt = t.size();
    if (t == w) return true;
    if (looseRules) {
        // Loose only: a heard beginning is enough, as "hoffnung" for the title word
        // "hoffnungsvoll".
        if (lt >= 5 && w.starts_with(t)) return true;
        // Loose only: short title words may sit inside a longer one, as "mut" in "demut".
        if (lw >= 3 && lw < lt && t.find(w) != std::u32string::npos) return true;
    }
    // Tolerates a different ending: for "glaube" (6 characters) the heard word may have 5 to 8 and
    // must share the first 5, so "glaub" and "glauben" both pass.
    if (lw >= 5 && lt + 1 >= lw && lt <= lw + 2 && t.compare(0, lw - 1, w, 0, lw - 1) == 0) return true;
    if (lw >= 5 && lw < lt && t.find(w) != std::u32string::npos) return true;
    return false;
}

// Six tenths of `n`, rounded up in integers: 1 needs 1, 2 needs 2, 3 needs 2 and 5 needs 3.
std::size_t outlineNeeded(std::size_t n) { return std::max<std::size_t>((6 * n + 9) / 10, 1); }

} // namespace

std::optional<Outline::Marker> Outline::marker(std::string_view input)
{
    // The marker that ends last wins. In "der erste punkt eins" the list match "punkt eins" ends
    // after the ordinal match and replaces it. On equal ends the one offered first stays, so the
    // order of the three loops matters.
    std::optional<Marker> current;
    const auto offer = [&](Marker m) {
        if (!current || m.end > current->end) current = m;
    };
    // Matches count bytes, while `Marker::end` is in UTF-16 units.
    const auto endOf = [&](const text::Regex::Match& m) { return text::utf16OffsetOfByte(input, m.range().end); };
    for (const auto& m : outlineOrdinalPattern().findAll(input)) {
        Marker marker;
        if (const auto word = m.group(input, 1)) {
            const auto& table = outlineOrdinalNumbers();
            if (const auto it = table.find(*word); it != table.end()) marker.ordinal = it->second;
        }
        marker.end = endOf(m);
        offer(marker);
    }
    for (const auto& m : outlineHeadingPattern().findAll(input)) offer(Marker{std::nullopt, false, endOf(m)});
    for (const auto& m : outlineListPattern().findAll(input)) {
        Marker marker;
        marker.needsTitle = true;
        for (std::size_t g = 1; g <= 3; ++g) {
            const auto word = m.group(input, g);
            if (!word) continue;
            // Groups 1 and 2 hold ordinals and group 3 a number word, so the second table is
            // reached only for "eins" to "funf".
            if (const auto it = outlineOrdinalNumbers().find(*word); it != outlineOrdinalNumbers().end())
                marker.ordinal = it->second;
            else if (const auto z = outlineNumberWords().find(*word); z != outlineNumberWords().end())
                marker.ordinal = z->second;
            break;
        }
        marker.end = endOf(m);
        offer(marker);
    }
    return current;
}

std::vector<std::string> Outline::titleWords(std::string_view title, std::string_view congregation)
{
    const auto nameWords = splitOnSpaces(outlineFoldLower(congregation));
    std::vector<std::string> out;
    for (auto& w : splitOnSpaces(outlineFoldLower(title))) {
        // Length is counted in code points, not bytes. Words of the congregation's name are
        // dropped too, since hearing them says little about the title. Order and duplicates are
        // kept.
        if (text::codePointCount(w) < 3 || outlineTitleStoppwoerter().contains(w) || outlineIsWholeNumber(w) ||
            std::find(nameWords.begin(), nameWords.end(), w) != nameWords.end())
            continue;
        out.push_back(std::move(w));
    }
    return out;
}

bool Outline::titleSaid(std::string_view title, std::string_view input, bool locker, std::string_view congregation)
{
    std::vector<std::u32string> words;
    for (const auto& w : splitOnSpaces(input)) words.push_back(text::toCodePoints(w));
    if (words.empty()) return false;
    std::vector<std::u32string> plain;
    // Unlike `titleWords`, this keeps short words and stop words, which the word-for-word
    // comparison below needs.
    for (const auto& w : splitOnSpaces(outlineFoldLower(title)))
        if (!outlineIsWholeNumber(w)) plain.push_back(text::toCodePoints(w));
    std::vector<std::u32string> significant;
    for (const auto& w : titleWords(title, congregation)) significant.push_back(text::toCodePoints(w));
    // A title made up only of stop words, numbers or very short words is never reported, even when
    // spoken exactly.
    if (significant.empty()) return false;
    const auto heardCount = [&](bool looseRules) {
        std::size_t heard = 0;
        // Each title word counts once at most, in any order; one heard word may serve several
        // title words.
        for (const auto& w : significant)
            if (std::any_of(words.begin(), words.end(),
                            [&](const auto& t) { return outlineWordRule(w, t, looseRules); }))
                ++heard;
        return heard;
    };
    if (locker) return heardCount(true) >= outlineNeeded(significant.size());
    // Longer titles need only their share of significant words, under the strict rules.
    if (plain.size() > 2) return heardCount(false) >= outlineNeeded(significant.size());
    if (words.size() < plain.size()) return false;
    // Titles of one or two words must be heard complete and in sequence: "Die Gnade" is found in
    // "die gnade gottes", but not in "die grosse gnade".
    for (std::size_t i = 0; i + plain.size() <= words.size(); ++i) {
        bool all = true;
        for (std::size_t j = 0; j < plain.size() && all; ++j) all = outlineWordRule(plain[j], words[i + j], false);
        if (all) return true;
    }
    return false;
}

bool Outline::screenSignal(std::string_view input) { return outlineScreenPattern().contains(input); }

std::optional<int> Outline::number(const RunningOrder::Entry& entry)
{
    // The text goes before the title, and a rejected text falls through: "12 Uhr" fails on its
    // value, then a title "2. Hoffnung" still gives 2.
    for (const auto* candidate : {&entry.text, &entry.title}) {
        if (!*candidate) continue;
        const std::string_view trimmed = text::trimBlanks(**candidate);
        // `end` counts bytes for cutting, `characters` counts code points for the limit of two.
        std::size_t end = 0, characters = 0;
        while (end < trimmed.size()) {
            const auto d = text::decodeAt(trimmed, end);
            if (!text::isNumber(d.codePoint)) break;
            end += d.length;
            ++characters;
        }
        if (characters == 0 || characters > 2) continue;
        const std::string_view run = trimmed.substr(0, end);
        int value = 0;
        const auto [stop, error] = std::from_chars(run.data(), run.data() + run.size(), value);
        // `from_chars` reads ASCII digits only, so any other numeric character in the run rejects
        // the candidate.
        if (error != std::errc{} || stop != run.data() + run.size() || value < 1 || value > 9) continue;
        // A number with nothing after it is no heading number.
        if (end >= trimmed.size()) continue;
        const char next = trimmed[end];
        if (next == ' ' || next == '.' || next == ')' || next == ':') return value;
    }
    return std::nullopt;
}

std::set<std::string> RunningOrder::headingIDs() const
{
    std::set<std::string> out;
    // Must be known before the second loop, since a later name entry moves the point where
    // headings begin.
    std::optional<std::size_t> lastName;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].art == RunningOrderKind::name) lastName = i;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (e.art != RunningOrderKind::announcement) continue;
        // With a name entry, every announcement after the last one is a heading, numbered or not.
        // Without one, only announcements that start with a number count.
        if (lastName ? i > *lastName : Outline::number(e).has_value()) out.insert(e.id);
    }
    return out;
}

std::map<std::string, int> RunningOrder::headingNumbers() const
{
    const auto headings = headingIDs();
    std::map<std::string, int> out;
    // An entry's own number is stored first and so takes precedence over lists found below.
    for (const auto& e : entries)
        if (headings.contains(e.id))
            if (const auto n = Outline::number(e)) out[e.id] = *n;
    // Takes single-digit items from a list in running text: "1. Glaube / 2. Hoffnung" yields 1
    // with "Glaube " and 2 with "Hoffnung". A title ends at a separator or at the next digit.
    const text::Regex listenPattern(R"((?:^|[·/|;\n]|\s)(\d)\.\s*([^·/|;\n\d]+))");
    for (const auto& list : entries) {
        if (list.art != RunningOrderKind::announcement || !list.text) continue;
        const std::string& body = *list.text;
        for (const auto& m : listenPattern.findAll(body)) {
            const auto digit = m.group(body, 1);
            const auto title = m.group(body, 2);
            if (!digit || !title) continue;
            int n = 0;
            const auto [stop, error] = std::from_chars(digit->data(), digit->data() + digit->size(), n);
            if (error != std::errc{} || stop != digit->data() + digit->size()) continue;
            const std::string want = outlineFoldLower(*title);
            for (const auto& h : entries) {
                // Headings already numbered are skipped, so the first list that names one decides.
                if (!headings.contains(h.id) || h.id == list.id || out.contains(h.id)) continue;
                const std::string have = outlineFoldLower(h.title.value_or(""));
                if (have.empty()) continue;
                // The list item may go on after the heading's title, but only at a space: "glaube"
                // fits "glaube und werke", not "glaubenssatz". This also absorbs the blank left
                // before a separator.
                if (have == want || (want.size() > have.size() && want.starts_with(have) && want[have.size()] == ' '))
                    out[h.id] = n;
            }
        }
    }
    return out;
}

} // namespace kelvane
