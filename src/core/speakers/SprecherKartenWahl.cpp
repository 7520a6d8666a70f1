/*
 * Finds the speaker card that a spoken or written name hint points to. Names of hints and cards
 * are both cut into folded words by namensWorte, and namensMenge turns these into sets, so
 * spelling with or without accents and word order make no difference. karte then walks the hints
 * from the latest to the oldest and returns the first card that passes its tests. A hint that
 * fails a test is skipped, and the search goes on with the next older one.
 */
#include "core/speakers/SprecherKartenWahl.hpp"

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
    // Both tests are needed, as Unicode has nonspacing marks whose combining class is 0.
    for (char32_t c : decomposed)
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0 &&
            !(u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK))
            out.push_back(c);
    return out;
}

std::set<std::string> namensMenge(const std::string& text)
{
    auto words = SprecherKartenWahl::namensWorte(text);
    return {words.begin(), words.end()};
}

} // namespace

std::vector<std::string> SprecherKartenWahl::namensWorte(const std::string& text)
{
    // Compared with folded words, so entries must be lower case and without accents.
    static const std::set<std::string> stop{"pastor", "pastorin", "und", "der", "die"};
    std::vector<std::string> out;
    std::string word;
    // Counts code points, since the size of the UTF-8 word would count a non-Latin letter more
    // than once. "Pastor Jörg Al-Müller" gives "jorg" and "muller": "pastor" is a stop word and
    // "al" has only two letters.
    std::size_t letters = 0;
    auto flush = [&] {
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
    // The last word has no separator behind it and would be lost without this call.
    flush();
    return out;
}

std::optional<std::string> SprecherKartenWahl::karte(const std::vector<SprecherHinweis>& hinweise,
                                                     const std::vector<Karte>& karten, const std::string& geschlecht,
                                                     double now, const std::optional<std::string>& ausser)
{
    std::vector<const SprecherHinweis*> ordered;
    for (const auto& h : hinweise) ordered.push_back(&h);
    // Stable, so hints with the same time keep the order of the input.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SprecherHinweis* a, const SprecherHinweis* b) { return a->t > b->t; });
    std::vector<std::set<std::string>> kartenWorte;
    for (const auto& k : karten) kartenWorte.push_back(namensMenge(k.name));
    for (const SprecherHinweis* h : ordered) {
        // A hint exactly gueltig old still counts.
        if (now - h->t > gueltig) continue;
        const auto worte = namensMenge(h->name);
        if (worte.empty()) continue;
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < karten.size(); ++i)
            if (std::any_of(kartenWorte[i].begin(), kartenWorte[i].end(),
                            [&](const auto& w) { return worte.contains(w); }))
                candidates.push_back(i);
        // One shared word makes a card a candidate, and more shared words give no preference. With
        // cards "Anna Berg" and "Jonas Berg", even the hint "Anna Berg" matches both through
        // "berg" and is skipped.
        if (candidates.size() != 1) continue;
        const auto& k = karten[candidates.front()];
        // Tested after the count, so leaving out a card never makes an ambiguous hint unique.
        if (ausser && *ausser == k.id) continue;
        // Brings the card's gender to the letters of geschlecht. A card with another or no gender
        // gives an empty string and fits every request.
        const std::string kg = k.gender == "female" ? "w" : k.gender == "male" ? "m" : "";
        if (geschlecht == "unklar" || kg.empty() || kg == geschlecht) return k.id;
    }
    return std::nullopt;
}

} // namespace kelvane
