// Slide texts that fit their named passage poorly while a nearby passage (the same verses in
// another chapter, or shifted verses) fits clearly better: the usual slip of a pasted reading.
#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

using TextWarningWords = std::unordered_set<std::string>;

// True for an optional sign followed by digits only. The sign is removed by hand because
// std::from_chars does not accept a leading plus. A number too large for long long gives an error
// and therefore counts as a word.
bool textWarningIsWholeNumber(std::string_view s)
{
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc{} && end == s.data() + s.size();
}

// Builds the set both sides are compared by: folded, lower-case words of at least four code points
// that are neither numbers nor stop words. Being a set, it counts a repeated word once and ignores
// word order.
TextWarningWords textWarningComparisonWords(std::string_view input)
{
    const std::string folded = text::lower(RunningOrder::fold(input));
    TextWarningWords out;
    std::size_t at = 0;
    while (at <= folded.size()) {
        const std::size_t space = folded.find(' ', at);
        const std::size_t end = space == std::string::npos ? folded.size() : space;
        if (end > at) {
            std::string word = folded.substr(at, end - at);
            if (text::codePointCount(word) >= 4 && !textWarningIsWholeNumber(word) && !ReadAlong::isStopWord(word))
                out.insert(std::move(word));
        }
        at = end + 1;
    }
    return out;
}

// Shared words as a fraction of the smaller set, so a slide showing only part of a long passage
// can still reach 1. With 4 and 20 words and 3 in common the result is 3 / 4 = 0.75. An empty set
// gives 0, which also avoids dividing by zero.
double textWarningOverlap(const TextWarningWords& a, const TextWarningWords& b)
{
    if (a.empty() || b.empty()) return 0;
    const auto& small = a.size() <= b.size() ? a : b;
    const auto& large = a.size() <= b.size() ? b : a;
    std::size_t common = 0;
    for (const auto& w : small)
        if (large.contains(w)) ++common;
    return static_cast<double>(common) / static_cast<double>(small.size());
}

TextWarningWords textWarningPassageWords(BibleStore& bibles, const BibleReference& reference, std::string_view lang)
{
    std::string joined;
    for (const auto& verse : bibles.lookup(reference, lang)) {
        if (!joined.empty()) joined += ' ';
        joined += verse;
    }
    return textWarningComparisonWords(joined);
}

struct TextWarningCheck {
    std::string passage;
    BibleReference reference;
    std::string text;
    std::string label;
};

} // namespace

// Works in two passes: first it collects the verse entries and parts that have both a passage and
// a text, then it scores each slide text against its named passage and against nearby ones.
std::vector<std::string> RunningOrder::textWarnings(BibleStore& bibles, std::string_view lang) const
{
    if (!bibles.bibleFor(lang)) return {};
    std::vector<TextWarningCheck> checks;
    const auto add = [&](const std::optional<std::string>& passage, const std::optional<std::string>& text,
                         const std::string& label) {
        if (!passage || !text) return;
        const auto found = BibleReferenceParser::references(*passage);
        if (found.empty()) return;
        const BibleReference reference = found.front().normalized();
        // The second pass dereferences verseStart without a check, so references to a whole
        // chapter must be dropped here.
        if (!reference.verseStart) return;
        checks.push_back({*passage, reference, *text, label});
    };
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const auto& e = entries[n];
        if (e.art != RunningOrderKind::verse) continue;
        const std::string number = "Eintrag " + std::to_string(n + 1);
        add(e.passage, e.text, number + " (" + e.id + ")");
        if (e.parts)
            for (const auto& t : *e.parts) add(t.passage, t.text, number + ", Teil " + t.id);
    }

    std::vector<std::string> out;
    for (const auto& check : checks) {
        const BibleReference& named = check.reference;
        const int start = *named.verseStart;
        const int end = named.verseEnd.value_or(start);
        std::set<long long> verses;
        // Capped at 1000 verses, so a mistyped huge end verse cannot blow up the set; the long
        // long counter cannot overflow at the largest int.
        for (long long v = start; v <= end && v - start < 1000; ++v) verses.insert(v);
        const auto slide = textWarningComparisonWords(verseText(check.text, verses));
        // With five distinct words or fewer, a chance overlap would weigh too much to judge by.
        if (slide.size() <= 5) continue;
        const double fit = textWarningOverlap(slide, textWarningPassageWords(bibles, named, lang));
        if (fit >= 0.5) continue;

        std::optional<BibleReference> best;
        double bestScore = 0;
        const auto consider = [&](const BibleReference& candidate) {
            // Leaves out the named passage itself and starts one verse off in the same chapter,
            // which largely share its words.
            if (candidate.book == named.book && candidate.chapter == named.chapter &&
                std::abs(*candidate.verseStart - start) <= 1)
                return;
            const double v = textWarningOverlap(slide, textWarningPassageWords(bibles, candidate, lang));
            // Only a strictly better score replaces the best, so on a tie the earlier candidate
            // stays; other chapters are tried before shifted verses.
            if ((!best && v > 0) || (best && v > bestScore)) {
                best = candidate;
                bestScore = v;
            }
        };
        for (int c = std::max(named.chapter - 30, 1); c <= named.chapter + 30; ++c)
            consider(BibleReference(named.book, c, named.verseStart, named.verseEnd));
        const int span = end - start;
        for (int s = std::max(start - 15, 1); s <= start + 15; ++s) {
            std::optional<int> last;
            // A single verse keeps an empty end, so its candidates are single verses too.
            if (span >= 1) last = s + span;
            consider(BibleReference(named.book, named.chapter, s, last));
        }
        // The rival must reach 0.35 and also beat the named passage by 0.2 and by a factor of two.
        // For a fit of 0.1 the floor of 0.35 decides; for a fit of 0.3 the rival needs max(0.5,
        // 0.6) = 0.6.
        if (!best || bestScore < 0.35 || bestScore < std::max(fit + 0.2, 2 * fit)) continue;
        out.push_back(check.label + ": Stelle „" + check.passage + "“ passt nicht zum Folientext – der Text ist eher " +
                      best->description());
    }
    return out;
}

} // namespace kelvane
