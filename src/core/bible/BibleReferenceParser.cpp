/*
 * Scans text with one large pattern built from the book forms, then puts each match through a
 * chain of checks that may reject it: chapter, book, everyday word, given name, clock time,
 * verses. references() holds that chain; referencesInFileName() only rewrites the name into a
 * shape the pattern knows, and isReferenceOnly() strips the recognized text and looks at what
 * remains. Forms are compared in lower case, but the written spelling is kept because a capital
 * letter counts as evidence.
 */
#include "core/bible/BibleReferenceParser.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>

#include "core/bible/BibleBooks.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

using text::Regex;

// Groups: 1 book number, 2 book form, 3 chapter, 4 separator, 5 first verse, 6 last verse. Group 4
// stays unset when only the word joins chapter and verse, as in "Römer 8 Vers 28". The
// look-arounds keep a match from starting inside a word or ending inside a number, so "Johannes
// 1234" gives nothing rather than chapter 123.
const Regex& referencePattern()
{
    static const Regex pattern = [] {
        std::vector<std::string> forms(BibleBooks::allForms().begin(), BibleBooks::allForms().end());
        // Longest first, so that "johannes" is tried before "joh"; ties in a fixed order.
        std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) {
            const auto la = text::graphemeCount(a), lb = text::graphemeCount(b);
            return la != lb ? la > lb : a < b;
        });
        std::string alternatives;
        for (const auto& form : forms) {
            if (!alternatives.empty()) alternatives += '|';
            alternatives += Regex::escape(form);
        }
        // Numbers are ASCII digits: \d would also take digits of other scripts.
        return Regex("(?<![\\p{L}\\d])(?:([123])\\.?\\s*)?(" + alternatives +
                         ")\\.?\\s*([0-9]{1,3})(?:(?:\\s*([,:_])\\s*(?:verse?\\s+)?|\\s+verse?\\s+)([0-9]{1,3})"
                         "(?:\\s*(?:[-\u2013\u2011]|bis)\\s*([0-9]{1,3}))?)?(?![\\d\\p{L}])",
                     Regex::Options{.caseInsensitive = true});
    }();
    return pattern;
}

// Two bare numbers after a letter, which references() would not read as chapter and verse. With
// "," or ":" behind the second number the name is left alone: in "Johannes 3 16,18" nothing is
// rewritten.
const Regex& fileNamePattern()
{
    static const Regex pattern("(\\p{L})\\.?\\s+([0-9]{1,3})\\s+([0-9]{1,3})(?![\\d:,])");
    return pattern;
}

// Lower-case forms that also serve as given names or everyday words. Such a form needs a capital
// letter, and without a verse further evidence too, so that "Markus 3 Brote" is not taken for a
// chapter.
const WordSet& personNameForms()
{
    static const WordSet forms{"john",  "johannes", "daniel",  "markus",    "mark",    "lukas",    "luke",
                               "titus", "amos",     "ruth",    "rut",       "acts",    "joel",     "jona",
                               "jonah", "judas",    "jude",    "esther",    "ester",   "samuel",   "petrus",
                               "peter", "james",    "jakobus", "timotheus", "timothy", "philemon", "micha",
                               "micah", "nahum",    "hosea",   "job",       "hiob",    "song"};
    return forms;
}

// Used to decide whether a leading number can belong to the reference. A code outside the table
// gives nothing, which leaves the number as it was read.
std::optional<int> chapterCount(std::string_view osis)
{
    static const std::map<std::string, int, std::less<>> counts{
        {"Gen", 50},  {"Exod", 40},  {"Lev", 27},   {"Num", 36},  {"Deut", 34}, {"1Sam", 31},
        {"2Sam", 24}, {"1Kgs", 22},  {"2Kgs", 25},  {"1Chr", 29}, {"2Chr", 36}, {"1Cor", 16},
        {"2Cor", 13}, {"1Thess", 5}, {"2Thess", 3}, {"1Tim", 6},  {"2Tim", 4},  {"1Pet", 5},
        {"2Pet", 3},  {"1John", 5},  {"2John", 1},  {"3John", 1}};
    auto it = counts.find(osis);
    if (it == counts.end()) return std::nullopt;
    return it->second;
}

// A plain int with a sentinel rather than an optional: g++ 12 at -O3 reports the reset
// optional of the caller as maybe uninitialized.
constexpr int noBookNumber = -1;

// With a number, the book must carry both it and the form. Without one, an uncounted book wins,
// then a counted book if no other has that form; a form shared by two counted books stays
// undecided and gives null.
const BibleBooks::Book* lookupBook(int number, std::string_view form)
{
    auto hasForm = [form](const BibleBooks::Book& book) {
        return std::find(book.forms.begin(), book.forms.end(), form) != book.forms.end();
    };
    const auto& books = BibleBooks::all();
    if (number != noBookNumber) {
        for (const auto& book : books)
            if (book.number == number && hasForm(book)) return &book;
        return nullptr;
    }
    for (const auto& book : books)
        if (!book.number && hasForm(book)) return &book;
    const BibleBooks::Book* found = nullptr;
    for (const auto& book : books) {
        if (!book.number || !hasForm(book)) continue;
        if (found) return nullptr;
        found = &book;
    }
    return found;
}

// The groups hold one to three ASCII digits, so the value always fits.
std::optional<int> number(std::optional<std::string_view> digits)
{
    if (!digits || digits->empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
    if (ec != std::errc() || end != digits->data() + digits->size()) return std::nullopt;
    return value;
}

bool isDroppable(char32_t c) { return text::isWhitespace(c) || text::isPunctuation(c); }

// At most `units` UTF-16 code units of text before (or after) a byte offset, whole code
// points only.
std::string_view utf16Before(std::string_view text, std::size_t offset, std::size_t units)
{
    std::size_t begin = offset, counted = 0;
    while (begin > 0) {
        auto d = text::decodeBefore(text, begin);
        const std::size_t u = d.codePoint > 0xFFFF ? 2 : 1;
        if (counted + u > units) break;
        counted += u;
        begin -= d.length;
    }
    return text.substr(begin, offset - begin);
}

std::string_view utf16After(std::string_view text, std::size_t offset, std::size_t units)
{
    std::size_t end = offset, counted = 0;
    while (end < text.size()) {
        auto d = text::decodeAt(text, end);
        const std::size_t u = d.codePoint > 0xFFFF ? 2 : 1;
        if (counted + u > units) break;
        counted += u;
        end += d.length;
    }
    return text.substr(offset, end - offset);
}

// Punctuation and blanks around the reference do not count as company: "(Lukas 15)" stands alone,
// "mit Lukas 15" does not.
bool standsAloneOnLine(std::string_view text, std::size_t begin, std::size_t end)
{
    std::size_t lineStart = begin;
    while (lineStart > 0) {
        auto d = text::decodeBefore(text, lineStart);
        if (text::isLineBreak(d.codePoint)) break;
        lineStart -= d.length;
    }
    std::size_t lineEnd = end;
    while (lineEnd < text.size()) {
        auto d = text::decodeAt(text, lineEnd);
        if (text::isLineBreak(d.codePoint)) break;
        lineEnd += d.length;
    }
    return text::trimIf(text.substr(lineStart, begin - lineStart), isDroppable).empty() &&
           text::trimIf(text.substr(end, lineEnd - end), isDroppable).empty();
}

bool followsChapterWord(std::string_view text, std::size_t begin)
{
    const std::string before = text::lower(text::trim(utf16Before(text, begin, 12)));
    std::string_view b(before);
    return b.ends_with("kapitel") || b.ends_with("chapter") || b.ends_with("kap.");
}

bool timeWordFollows(std::string_view text, std::size_t end)
{
    const std::string after = text::lower(text::trim(utf16After(text, end, 10)));
    std::string_view a(after);
    // Trimming takes the blank from a final "h", so this case needs its own test; inside a text "h
    // " demands the blank, so that "10:30 heute" is not read as hours.
    if (a == "h") return true;
    for (std::string_view word : {"am", "pm", "a.m", "p.m", "uhr", "o'clock", "h "})
        if (a.starts_with(word)) return true;
    return false;
}

bool startsUpperCase(std::string_view written)
{
    auto first = text::firstCodePoint(written);
    return first && text::isUppercase(*first);
}

} // namespace

std::vector<BibleReference> BibleReferenceParser::references(std::string_view input)
{
    std::vector<BibleReference> out;
    // The patterns read ill-formed bytes as U+FFFD; offsets must refer to the same text.
    std::string repaired;
    if (!text::isValidUTF8(input)) {
        repaired = text::toValidUTF8(input);
        input = repaired;
    }
    std::size_t lastEnd = 0;
    for (const auto& match : referencePattern().findAll(input)) {
        const text::Range whole = match.range();
        if (whole.begin < lastEnd) continue;

        int bookNumber = number(match.group(input, 1)).value_or(noBookNumber);
        const std::optional<int> chapter = number(match.group(input, 3));
        if (!chapter || *chapter < 1 || *chapter > 199) continue;
        const std::string_view written = *match.group(input, 2);
        const std::string form = text::lower(written);
        std::size_t refBegin = whole.begin;

        // A leading number whose book has fewer chapters than the one named is taken as not
        // belonging to the reference. If 2John carries the form, "2. Johannes 3,16" sets chapter 3
        // against a count of 1: the number is dropped, the lookup below runs on "johannes" alone,
        // and matchedText begins at the name, without the "2.".
        if (bookNumber != noBookNumber) {
            const auto* numbered = lookupBook(bookNumber, form);
            auto count = numbered ? chapterCount(numbered->osis) : std::nullopt;
            if (count && *count < *chapter) {
                bookNumber = noBookNumber;
                refBegin = match.groups[2]->begin;
            }
        }
        const auto* book = lookupBook(bookNumber, form);
        if (!book) continue;
        const std::optional<int> first = number(match.group(input, 5));
        const std::optional<int> last = number(match.group(input, 6));

        const bool isAmbiguous = BibleBooks::ambiguous().contains(form);
        // A chapter alone is weak evidence: everyday words and forms of at most two characters
        // need a verse as well.
        if (!first && (isAmbiguous || text::graphemeCount(form) <= 2)) continue;
        if (isAmbiguous && !startsUpperCase(written)) continue;
        if (personNameForms().contains(form)) {
            if (!startsUpperCase(written)) continue;
            if (!first && !standsAloneOnLine(input, refBegin, whole.end) && !followsChapterWord(input, refBegin))
                continue;
        }
        if (first) {
            const auto separator = match.group(input, 4);
            // "Markus 10:30 Uhr" is a time: ":" between a chapter up to 24 and a verse up to 59,
            // with a time word behind. For "is" the shape alone is enough, as English text says
            // "is 10:30". "Markus 10,30" is not affected, since only ":" raises the doubt.
            if (separator && *separator == ":" && *chapter <= 24 && *first <= 59 &&
                (form == "is" || timeWordFollows(input, whole.end)))
                continue;
            if (*first < 1 || *first > 200) continue;
            if (last && *last < *first) continue;
        }
        const std::string_view refText = text::trimBlanks(input.substr(refBegin, whole.end - refBegin));
        out.emplace_back(book->osis, *chapter, first, last, std::string(refText));
        lastEnd = whole.end;
    }
    return out;
}

// "Johannes_3_16.pptx" loses its extension, then "_" turns into a blank, then the numbers are
// joined to "Johannes 3:16". The order matters: the name pattern wants white space between the
// parts.
std::vector<BibleReference> BibleReferenceParser::referencesInFileName(std::string_view name)
{
    std::string cleaned(name);
    if (auto dot = cleaned.rfind('.'); dot != std::string::npos) {
        const std::string_view tail = std::string_view(cleaned).substr(dot + 1);
        const auto points = text::toCodePoints(tail);
        const bool letters = std::all_of(points.begin(), points.end(), [](char32_t c) { return text::isLetter(c); });
        // The dot counts towards the limit of five, so up to four letters go as an extension.
        // "Johannes 3.16" keeps its tail because digits are not letters.
        if (points.size() + 1 <= 5 && letters) cleaned.resize(dot);
    }
    std::replace(cleaned.begin(), cleaned.end(), '_', ' ');
    return references(fileNamePattern().replaceAll(cleaned, "$1 $2:$3"));
}

bool BibleReferenceParser::isReferenceOnly(std::string_view input)
{
    const auto found = references(input);
    if (found.size() != 1) return false;
    // references() matched the repaired text, so matchedText has to be looked for in the same
    // repaired form.
    std::string rest = text::isValidUTF8(input) ? std::string(input) : text::toValidUTF8(input);
    const std::string& matched = found.front().matchedText;
    if (!matched.empty()) {
        for (auto at = rest.find(matched); at != std::string::npos; at = rest.find(matched, at))
            rest.erase(at, matched.size());
    }
    return text::trimIf(rest, isDroppable).empty();
}

} // namespace kelvane
