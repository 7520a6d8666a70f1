/*
 * Finds earlier translations whose source text resembles a sentence. The constructor stores each
 * example with its normalized phrase and its set of stemmed words, and relevant() prepares the
 * sentence in the same way, so both sides compare as equals. A whole phrase found in the sentence
 * ranks above mere word overlap, and the best matches are returned within a count and a length
 * limit.
 */
#include "core/translation/ExampleIndex.hpp"

#include <algorithm>
#include <array>

#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

// Words too common to show likeness, in lower case and separated by single blanks. They are
// compared before stemming, so each inflected form needs its own entry.
constexpr std::string_view stopWordText =
    "der die das den dem des ein eine einen einem einer eines und oder aber auch noch nur schon sehr mal nicht kein "
    "keine ich du er sie es wir ihr mich dich sich uns euch mir dir ihm ihn ihnen mein dein sein unser euer meine "
    "deine seine ist sind war waren bin bist hat habe haben hatte wird werden wurde kann können muss müssen soll will "
    "wollen darf weil wenn dass als wie was wer dann denn doch hier dort heute jetzt immer wieder alle alles ganz gut "
    "einfach mit von zum zur auf aus bei für gegen ins nach über unter vor durch ohne bis seit vom beim diese dieser "
    "dieses okay also halt eben genau gerade vielleicht wirklich natürlich eigentlich ähm the and but for with are "
    "was were been this that you they she not does did have has had will would can could there here what who how why "
    "when all yeah hey";

// Built on first use; a function-local static is initialised once even when two threads ask.
const WordSet& stopWords()
{
    static const WordSet words = [] {
        WordSet out;
        std::string_view rest = stopWordText;
        while (!rest.empty()) {
            std::size_t blank = rest.find(' ');
            std::string_view word = rest.substr(0, blank);
            // Normalized like the words looked up later; otherwise an umlaut stored in another
            // form would not match.
            if (!word.empty()) out.insert(text::nfc(word));
            if (blank == std::string_view::npos) break;
            rest.remove_prefix(blank + 1);
        }
        return out;
    }();
    return words;
}

// The views point into the argument, so the caller must keep that string alive, as wordSet does
// with `norm`.
std::vector<std::string_view> splitAtBlanks(std::string_view normalizedText)
{
    std::vector<std::string_view> out;
    while (!normalizedText.empty()) {
        std::size_t blank = normalizedText.find(' ');
        out.push_back(normalizedText.substr(0, blank));
        if (blank == std::string_view::npos) break;
        normalizedText.remove_prefix(blank + 1);
    }
    return out;
}

// Points into the index's items, which do not change during the const search.
struct Candidate {
    double score;
    const TranslationExample* example;
};

} // namespace

ExampleIndex::ExampleIndex(const std::vector<TranslationExample>& examples)
{
    items_.reserve(examples.size());
    for (const auto& example : examples) items_.push_back({example, normalized(example.text), wordSet(example.text)});
}

// Any run of other characters becomes one blank, with none at either end, while hyphens and
// apostrophes vanish and join their neighbours: "Gottes-Dienst, heute!" becomes "gottesdienst
// heute".
std::string ExampleIndex::normalized(std::string_view t)
{
    const std::string lowered = text::nfc(text::lower(t));
    std::string out;
    out.reserve(lowered.size());
    bool separatorPending = false;
    for (std::string_view grapheme : text::graphemes(lowered)) {
        const char32_t first = text::decodeAt(grapheme, 0).codePoint;
        if (text::isLetter(first) || text::isNumber(first)) {
            if (separatorPending && !out.empty()) out.push_back(' ');
            out += grapheme;
            separatorPending = false;
        } else if (first == U'-' || first == U'\'' || first == U'\u2019') {
            continue;
        } else {
            separatorPending = true;
        }
    }
    return out;
}

std::string ExampleIndex::stem(std::string_view word)
{
    // Longer endings stand before the shorter ones they contain, since the first that leaves more
    // than three graphemes wins. "glauben" and "glaube" both give "glaub"; "leben" loses only its
    // "n", as "leb" would be too short.
    static constexpr std::array<std::string_view, 7> suffixes{"ens", "en", "es", "er", "e", "n", "s"};
    for (std::string_view suffix : suffixes) {
        if (word.size() <= suffix.size() || !word.ends_with(suffix)) continue;
        std::string_view rest = word.substr(0, word.size() - suffix.size());
        if (text::graphemeCount(rest) > 3) return std::string(rest);
    }
    return std::string(word);
}

std::set<std::string> ExampleIndex::wordSet(std::string_view t)
{
    std::set<std::string> out;
    const std::string norm = normalized(t);
    for (std::string_view word : splitAtBlanks(norm)) {
        if (text::graphemeCount(word) < 3) continue;
        if (stopWords().contains(word)) continue;
        out.insert(stem(word));
    }
    return out;
}

std::vector<TranslationExample> ExampleIndex::relevant(std::string_view sentence, const SourceLanguage& source,
                                                       const std::vector<std::string>& targets, int limit) const
{
    if (items_.empty() || targets.empty() || limit < 1) return {};
    // The outer blanks make a phrase match whole words only, also at the start and end: "amt" is
    // not found in "gesamt".
    const std::string padded = " " + normalized(sentence) + " ";
    const std::set<std::string> query = wordSet(sentence);

    std::vector<Candidate> candidates;
    for (const auto& item : items_) {
        const auto& example = item.example;
        if (example.source.rawValue != source.rawValue) continue;
        const bool serves = std::any_of(targets.begin(), targets.end(), [&](const std::string& code) {
            auto it = example.translations.find(code);
            return it != example.translations.end() && !it->second.empty();
        });
        if (!serves) continue;

        if (!item.phrase.empty()) {
            const std::size_t n = splitAtBlanks(item.phrase).size();
            // A phrase of one word must have a word left in its set, so an example that is just
            // "und" does not match every sentence containing it.
            if (padded.find(" " + item.phrase + " ") != std::string::npos && (n > 1 || !item.words.empty())) {
                // Scores run from just above 1 to 2, and a phrase of three words gets 1.25. Word
                // overlap reaches 1 at most, so phrase matches stay ahead.
                candidates.push_back({1.0 + static_cast<double>(std::min<std::size_t>(n, 12)) / 12.0, &example});
                continue;
            }
        }
        if (item.words.empty() || query.empty()) continue;
        std::size_t shared = 0;
        for (const auto& word : item.words) shared += query.count(word);
        if (shared < 2) continue;
        // Twice the shared words over the sum of both set sizes: three shared between sets of five
        // and four give 6/9, about 0.67, and pass; two give 4/9 and are dropped.
        const double dice = 2.0 * static_cast<double>(shared) / static_cast<double>(query.size() + item.words.size());
        if (dice < 0.5) continue;
        candidates.push_back({dice, &example});
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        // Equal scores put the greater `created` first; if that is equal too, the stable sort
        // keeps the index order.
        return a.example->created > b.example->created;
    });

    std::vector<TranslationExample> selected;
    std::size_t characters = 0;
    for (const auto& candidate : candidates) {
        if (selected.size() >= static_cast<std::size_t>(limit)) break;
        const std::size_t length = text::graphemeCount(candidate.example->text);
        // The best match is taken even when it alone exceeds the budget. After that, the first one
        // that does not fit ends the selection, and shorter ones further down are not tried.
        if (characters + length > maxCharacters && !selected.empty()) break;
        selected.push_back(*candidate.example);
        characters += length;
    }
    return selected;
}

} // namespace kelvane
