/*
 * Finds the speaker card that a recently heard or shown name points to. Names of hints and cards
 * are reduced to sets of folded words, and a hint matches a card when they share at least one
 * word. Hints are tried from newest to oldest until one leaves exactly one card that also passes
 * the exclusion and the gender test; otherwise there is no answer.
 */
#include "core/speakers/SpeakerCardsChoice.hpp"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// NFD, then the combining marks dropped: ä → a, é → e.
std::u32string foldedLetters(const std::string& text)
{
    const std::u32string decomposed = text::toCodePoints(text::nfd(text::lower(text)));
    std::u32string out;
    for (char32_t c : decomposed)
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0 &&
            !(u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK))
            out.push_back(c);
    return out;
}

std::set<std::string> namedSet(const std::string& text)
{
    auto words = SpeakerCardsChoice::namedWords(text);
    return {words.begin(), words.end()};
}

} // namespace

std::vector<std::string> SpeakerCardsChoice::namedWords(const std::string& text)
{
    static const std::set<std::string> stop{"pastor", "pastorin", "und", "der", "die"};
    std::vector<std::string> out;
    std::string word;
    std::size_t letters = 0;
    auto flush = [&] {
        // Counts code points rather than bytes, so a two-letter word with a letter such as ß is
        // not taken for a longer one.
        if (letters > 2 && !stop.contains(word)) out.push_back(word);
        word.clear();
        letters = 0;
    };
    for (char32_t c : foldedLetters(text)) {
        if (text::isLetter(c)) {
            text::appendUTF8(word, c);
            ++letters;
        } else {
            flush();
        }
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
    return out;
}

std::optional<std::string> SpeakerCardsChoice::card(const std::vector<SpeakerHint>& hints,
                                                    const std::vector<Card>& cards, const std::string& heardGender,
                                                    double now, const std::optional<std::string>& except)
{
    std::vector<const SpeakerHint*> ordered;
    for (const auto& h : hints) ordered.push_back(&h);
    // Stable, so hints with the same time keep the caller's order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SpeakerHint* a, const SpeakerHint* b) { return a->t > b->t; });
    std::vector<std::set<std::string>> cardsWords;
    for (const auto& k : cards) cardsWords.push_back(namedSet(k.name));
    for (const SpeakerHint* h : ordered) {
        if (now - h->t > valid) continue;
        const auto nameWords = namedSet(h->name);
        if (nameWords.empty()) continue;
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (std::any_of(cardsWords[i].begin(), cardsWords[i].end(),
                            [&](const auto& w) { return nameWords.contains(w); }))
                candidates.push_back(i);
        // One shared word is enough to be a candidate. When two cards have the same surname, even
        // a hint with the full name finds both and is passed over.
        if (candidates.size() != 1) continue;
        const auto& k = cards[candidates.front()];
        // The excluded card is dropped after the count, so it still makes a name ambiguous; an
        // older hint may then name another card.
        if (except && *except == k.id) continue;
        const std::string kg = k.gender == "female" ? "w" : k.gender == "male" ? "m" : "";
        if (heardGender == "unklar" || kg.empty() || kg == heardGender) return k.id;
    }
    return std::nullopt;
}

} // namespace kelvane
