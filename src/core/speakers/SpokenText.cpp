/*
 * Rewrites Bible references such as "John 3:16" into words that a voice can read aloud. forSpeech
 * picks the row of words for the language, lets one pattern find whatever looks like a word
 * followed by two numbers, and hands each match to spokenForm, which returns the spoken form or
 * declines. The pattern also catches times, dates and decimals, so spokenForm is mainly a chain of
 * tests, and a match that fails one of them stays as written. The tables and the pattern are built
 * on first use and then only read.
 */
#include "core/speakers/SpokenText.hpp"

#include <map>
#include <optional>
#include <set>

#include "core/bible/BibleBooks.hpp"
#include "core/text/Regex.hpp"
#include "core/text/SpellOut.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Each row holds, in this order, the words for chapter, one verse, several verses, the "to" of a
// range, and the comma. Keys are lower-case two-letter codes, the form that forSpeech looks up.
// The table also decides which languages are rewritten at all: text in a language without a row
// passes through unchanged. A new row takes effect only if text::spellOut can spell numbers for
// its code, since spokenForm declines otherwise.
const std::map<std::string, SpokenText::Words, std::less<>>& spokenWords()
{
    static const std::map<std::string, SpokenText::Words, std::less<>> table{
        {"en", {"chapter", "verse", "verses", "to", ","}},
        {"de", {"Kapitel", "Vers", "Verse", "bis", ","}},
        {"uk", {"розділ", "вірш", "вірші", "до", ","}},
        {"ru", {"глава", "стих", "стихи", "по", ","}},
        {"ar", {"الإصحاح", "الآية", "الآيات", "إلى", "،"}},
        {"es", {"capítulo", "versículo", "versículos", "al", ","}},
        {"fr", {"chapitre", "verset", "versets", "à", ","}},
        {"pl", {"rozdział", "werset", "wersety", "do", ","}},
        {"tr", {"bölüm", "ayet", "ayetler", "ile", ","}},
        {"fa", {"باب", "آیه", "آیات", "تا", "،"}},
        {"pt", {"capítulo", "versículo", "versículos", "a", ","}},
        {"it", {"capitolo", "versetto", "versetti", "a", ","}},
        {"nl", {"hoofdstuk", "vers", "verzen", "tot", ","}},
    };
    return table;
}

// Words that, before a pair of numbers, point to a time, date, page or version rather than a book,
// as in "Um 10:30" or "Freitag 12.5". The languages share one set, so an entry shuts its word out
// in all of them. The lookup key comes from strippedBook, so an entry must be lower case, with no
// apostrophe or hyphen at either end, or it can't be found. Spellings that differ in an inner
// apostrophe need an entry each, because only the ends are stripped.
const std::set<std::string, std::less<>>& nonBookWords()
{
    static const std::set<std::string, std::less<>> words{"um",
                                                          "ab",
                                                          "bis",
                                                          "gegen",
                                                          "von",
                                                          "seit",
                                                          "ca",
                                                          "etwa",
                                                          "zirka",
                                                          "uhr",
                                                          "seite",
                                                          "nummer",
                                                          "nr",
                                                          "version",
                                                          "punkt",
                                                          "at",
                                                          "by",
                                                          "from",
                                                          "until",
                                                          "till",
                                                          "around",
                                                          "about",
                                                          "before",
                                                          "after",
                                                          "since",
                                                          "page",
                                                          "number",
                                                          "no",
                                                          "a",
                                                          "las",
                                                          "la",
                                                          "desde",
                                                          "hasta",
                                                          "sobre",
                                                          "hacia",
                                                          "à",
                                                          "vers",
                                                          "dès",
                                                          "de",
                                                          "jusqu",
                                                          "às",
                                                          "as",
                                                          "alle",
                                                          "ore",
                                                          "o",
                                                          "od",
                                                          "do",
                                                          "około",
                                                          "godz",
                                                          "godzina",
                                                          "strona",
                                                          "в",
                                                          "во",
                                                          "с",
                                                          "со",
                                                          "до",
                                                          "к",
                                                          "около",
                                                          "после",
                                                          "о",
                                                          "об",
                                                          "з",
                                                          "із",
                                                          "після",
                                                          "близько",
                                                          "на",
                                                          "saat",
                                                          "sayfa",
                                                          "الساعة",
                                                          "ساعة",
                                                          "ساعت",
                                                          "صفحه",
                                                          "صفحة",
                                                          "montag",
                                                          "dienstag",
                                                          "mittwoch",
                                                          "donnerstag",
                                                          "freitag",
                                                          "samstag",
                                                          "sonntag",
                                                          "monday",
                                                          "tuesday",
                                                          "wednesday",
                                                          "thursday",
                                                          "friday",
                                                          "saturday",
                                                          "sunday",
                                                          "понедельник",
                                                          "вторник",
                                                          "среда",
                                                          "среду",
                                                          "четверг",
                                                          "пятница",
                                                          "пятницу",
                                                          "суббота",
                                                          "субботу",
                                                          "воскресенье",
                                                          "понеділок",
                                                          "вівторок",
                                                          "середа",
                                                          "середу",
                                                          "четвер",
                                                          "пʼятниця",
                                                          "п'ятниця",
                                                          "п’ятниця",
                                                          "субота",
                                                          "суботу",
                                                          "неділя",
                                                          "неділю",
                                                          "poniedziałek",
                                                          "wtorek",
                                                          "środa",
                                                          "środę",
                                                          "czwartek",
                                                          "piątek",
                                                          "sobota",
                                                          "sobotę",
                                                          "niedziela",
                                                          "niedzielę",
                                                          "lundi",
                                                          "mardi",
                                                          "mercredi",
                                                          "jeudi",
                                                          "vendredi",
                                                          "samedi",
                                                          "dimanche",
                                                          "lunes",
                                                          "martes",
                                                          "miércoles",
                                                          "jueves",
                                                          "viernes",
                                                          "sábado",
                                                          "domingo",
                                                          "pazartesi",
                                                          "salı",
                                                          "çarşamba",
                                                          "perşembe",
                                                          "cuma",
                                                          "cumartesi",
                                                          "pazar",
                                                          "الاثنين",
                                                          "الثلاثاء",
                                                          "الأربعاء",
                                                          "الخميس",
                                                          "الجمعة",
                                                          "السبت",
                                                          "الأحد",
                                                          "دوشنبه",
                                                          "سه\u200Cشنبه",
                                                          "چهارشنبه",
                                                          "پنجشنبه",
                                                          "جمعه",
                                                          "شنبه",
                                                          "یکشنبه"};
    return words;
}

// Words that turn the number pair before them into a time. They are compared with the start of
// lower-cased text, so they must be lower case. "a.m" and "p.m" do without the last dot, which may
// follow but needn't.
const std::vector<std::string>& timeWords()
{
    static const std::vector<std::string> words{"uhr", "am",  "pm",    "a.m",  "p.m",    "o'clock", "h",
                                                "ч",   "час", "годин", "godz", "heures", "horas",   "hs"};
    return words;
}

// Group 1 is the word, 2 the chapter, 3 a colon or 4 a comma or dot, 5 the verse, 6 the end of a
// range. Spaces may surround the colon but not a comma or dot, so "Markus 3, 16 Leute" doesn't
// match. The look-ahead at the end keeps a match from stopping inside a longer number, as in
// "3:1678". An abbreviation's dot is matched but lies outside group 1. In "1 Johannes 3,16" the
// match begins at "Johannes", so the leading 1 stays in the text as it is.
const text::Regex& referencePattern()
{
    static const text::Regex r(
        R"((?<![\p{L}\d])([\p{L}][\p{L}\p{M}\u200C'’-]*)\.?\s+(\d{1,3})(?:\s*(:)\s*|([,.]))(\d{1,3})(?:\s*[-–‑]\s*(\d{1,3}))?((?:['’]\p{L}+)?)(?![\d]))");
    return r;
}

// Goes by code point, not by byte, since digits outside ASCII take several bytes. "119" builds up
// as 1, 11, 119. The pattern passes three digits at most, so the int can't overflow; a character
// that is no digit gives nullopt.
std::optional<int> numberOf(std::string_view digits)
{
    int value = 0;
    for (std::size_t i = 0; i < digits.size();) {
        const auto d = text::decodeAt(digits, i);
        const auto v = text::decimalDigit(d.codePoint);
        if (!v) return std::nullopt;
        value = value * 10 + *v;
        i += d.length;
    }
    return value;
}

// Makes the key for nonBookWords. The pattern lets a word end in apostrophes or hyphens, and with
// those left on, a listed word would slip past the set.
std::string strippedBook(std::string_view book)
{
    std::string b = text::lower(book);
    auto strip = [](std::string& s, std::string_view c) {
        bool changed = true;
        while (changed) {
            changed = false;
            if (s.starts_with(c)) {
                s.erase(0, c.size());
                changed = true;
            }
            if (s.ends_with(c)) {
                s.erase(s.size() - c.size());
                changed = true;
            }
        }
    };
    // Removing one kind of mark can bare another, hence several rounds: "vers'-" loses the hyphen
    // in the first and the apostrophe in the second.
    for (int round = 0; round < 3; ++round)
        for (std::string_view c : {"'", "’", "-"}) strip(b, c);
    return b;
}

// These letters have no upper case, so spokenForm exempts them from its test for a capital.
bool arabicScript(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFEFF);
}

// Returns the spoken form of a match, or nullopt to leave it as written. `words` must be the row
// for `code`, because `code` also selects the language in which the numbers are spelled; a
// mismatch would mix two languages in one sentence.
std::optional<std::string> spokenForm(std::string_view text, const text::Regex::Match& m, const std::string& code,
                                      const SpokenText::Words& words)
{
    const auto book = m.group(text, 1), chapter = m.group(text, 2), verse = m.group(text, 5);
    // The pattern fills group 3 or group 4, never both. The separator is kept because a later test
    // treats a comma differently from a colon or dot.
    auto separator = m.group(text, 3);
    if (!separator) separator = m.group(text, 4);
    if (!book || !chapter || !separator || !verse) return std::nullopt;
    if (nonBookWords().contains(strippedBook(*book))) return std::nullopt;
    const auto first = text::firstCodePoint(*book);
    if (!first) return std::nullopt;
    // A book has to start with a capital, which rules out ordinary words: "bei 3,5" fails here.
    if (!arabicScript(*first) && !text::isUppercase(*first)) return std::nullopt;
    if (text::graphemeCount(*book) < 2) return std::nullopt;
    // A capital proves little in German, where nouns carry one, or at the start of an English
    // sentence. "Artikel 3.2" gets past the tests above, so in these two languages the word must
    // also be a known book form. In the others the capital and the word list have to do.
    if ((code == "de" || code == "en") && !BibleBooks::allForms().contains(text::lower(*book))) return std::nullopt;

    const auto c = numberOf(*chapter), v = numberOf(*verse);
    // A number outside these bounds declines the match, zero included: "Psalm 151:1" keeps its
    // digits.
    if (!c || !v || *c < 1 || *c > 150 || *v < 1 || *v > 176) return std::nullopt;
    std::optional<int> endVerse;
    if (auto end = m.group(text, 6)) {
        endVerse = numberOf(*end);
        // A range has to rise. "3:16-14" and "3:16-16" are declined whole, not cut down to a
        // single verse.
        if (!endVerse || *v >= *endVerse) return std::nullopt;
    }
    // Two digits with a leading zero are how minutes and months are written, as in "10:05" or
    // "12.05", so such a match is declined. After a comma the zero is accepted, and "3,05" counts
    // as verse 5.
    if ((*separator == ":" || *separator == ".") && text::graphemeCount(*verse) == 2 &&
        numberOf(verse->substr(0, text::graphemeEnd(*verse, 0))) == 0)
        return std::nullopt;

    // Up to ten characters after the match: a time word there makes the match a time.
    const std::string lowered = text::lower(text.substr(m.range().end));
    const auto after = text::graphemes(lowered);
    std::string ten;
    for (std::size_t i = 0; i < after.size() && i < 10; ++i) ten += after[i];
    // Trimming makes "10:30 Uhr" and "10:30Uhr" look alike to the prefix test.
    const std::string next(text::trim(ten));
    for (const auto& w : timeWords())
        if (next.starts_with(w)) {
            const auto rest = std::string_view(next).substr(w.size());
            const auto following = text::firstCodePoint(rest);
            // The entry must not run on into a longer word: "h" makes "10:30 h" a time, while in
            // "10:30 hat" a letter follows and the search goes on with the next entry.
            if (!following || !text::isLetter(*following)) return std::nullopt;
        }

    // Without spelled numbers for chapter and verse there is nothing to say, so the digits stay.
    const auto spelledChapter = text::spellOut(*c, code), spelledVerse = text::spellOut(*v, code);
    if (!spelledChapter || !spelledVerse) return std::nullopt;
    std::optional<std::string> spelledEnd;
    if (endVerse) spelledEnd = text::spellOut(*endVerse, code);
    // "John 3:16-18" becomes "John chapter three, verses sixteen to eighteen", and "John 3:16"
    // takes the singular "verse". The book is repeated just as matched, but without the dot of an
    // abbreviation such as "Joh.", which would otherwise stand in the middle of the spoken phrase.
    std::string out = std::string(*book) + " " + words.chapter + " " + *spelledChapter + words.comma + " ";
    if (spelledEnd)
        out += words.verses + " " + *spelledVerse + " " + words.to + " " + *spelledEnd;
    else
        out += words.verse + " " + *spelledVerse;
    return out;
}

} // namespace

// Only the first two bytes of the language count, in either case, so "de-AT" and "DE" both find
// the row "de". An empty or unlisted language returns the text unchanged.
std::string SpokenText::forSpeech(std::string_view input, std::string_view language)
{
    const std::string code = text::lower(language.substr(0, std::min<std::size_t>(2, language.size())));
    const auto row = spokenWords().find(code);
    if (row == spokenWords().end()) return std::string(input);
    // The pattern needs digits, so text without a numeric character can skip the regex. The scan
    // goes by code point to notice digits of other scripts too.
    bool numeric = false;
    for (std::size_t i = 0; i < input.size();) {
        const auto d = text::decodeAt(input, i);
        if (text::isNumber(d.codePoint)) numeric = true;
        i += d.length;
    }
    if (!numeric) return std::string(input);
    bool replaced = false;
    const std::string result =
        referencePattern().replaceAll(input, [&](const text::Regex::Match& m, std::string_view t) {
            // Whatever the callback returns takes the place of the match. Handing back group 0,
            // the whole match, leaves a declined one as it was, and the flag records whether at
            // least one was accepted.
            if (auto spoken = spokenForm(t, m, code, row->second)) {
                replaced = true;
                return *spoken;
            }
            return std::string(*m.group(t, 0));
        });
    // With no reference accepted, the caller gets a copy of the input itself, not the text put
    // together by the replacement.
    return replaced ? result : std::string(input);
}

} // namespace kelvane
