/*
 * Finds words in transcripts that a glossary may lack and sorts them into names, terms and likely
 * mishearings of glossary terms. `suggest` counts words and names into two tables keyed by the
 * lowercased NFC form, filters them and returns three sorted lists as JSON. Glossary and stop
 * words decide what is skipped; German and English word lists, loaded once per process behind one
 * mutex, decide what a word is. Mishearings are found by edit distance, helped by a phonetic key.
 * The knowledge and name lookups are callables held by the object, so a run can use others than
 * the defaults.
 */
#include "server/GlossarySuggester.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/text/EditDistance.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

using Knowledge = GlossarySuggester::Knowledge;

// Debian's word lists (wngerman, wamerican): one word a line, UTF-8.
constexpr const char* suggesterGermanListPath = "/usr/share/dict/ngerman";
constexpr const char* suggesterEnglishListPath = "/usr/share/dict/american-english";

// A word begins and ends with a letter; marks, apostrophes and hyphens count only inside it, so
// `E-Mail` stays whole and `Haus-` gives `Haus`. Digits end a word: `Covid19` gives `Covid`. The
// second alternative takes single letters. The pattern is built once, on first use.
const text::Regex& suggesterWordPattern()
{
    static const text::Regex pattern("\\p{L}[\\p{L}\\p{M}'’-]*\\p{L}|\\p{L}");
    return pattern;
}

// Must stay lowercase and separated by blanks: the set built from it is normalised to NFC but not
// lowercased, so a capitalised entry here would never match a lowercased word.
constexpr const char* suggesterStopWordText =
    "der die das den dem des ein eine einen einem einer eines und oder aber auch noch nur schon sehr mal ja nein "
    "nicht kein keine ich du er sie es wir ihr mich dich sich uns euch mir dir ihm ihn ihnen mein dein sein unser "
    "euer meine deine seine unsere ist sind war waren bin bist hat habe haben hatte hatten wird werden wurde wurden "
    "kann können konnte muss müssen soll sollen will wollen darf dürfen mag möchte gibt gab geht ging kommt kam "
    "macht gesagt sagen sagt weil wenn dass als wie wo was wer warum dann denn doch so da hier dort heute jetzt "
    "immer wieder alle alles jeder jede jedes viel viele mehr ganz gut einfach mit von zu zum zur auf aus bei für "
    "gegen in im ins nach über unter vor durch um ohne bis seit an am vom beim diese dieser dieses diesen okay also "
    "halt eben genau irgendwie quasi gerade vielleicht wirklich natürlich eigentlich äh ähm hm the and or but of to "
    "on at for with is are were be been it this that you we they he she i a not do does did have has had would can "
    "could if then than there here what who how why when all yeah hey wow oh amen nochmal nochmals drauf drin dran "
    "rein raus since";

const std::set<std::string>& suggesterStopWords()
{
    static const std::set<std::string> words = [] {
        std::set<std::string> out;
        std::istringstream in(suggesterStopWordText);
        for (std::string w; in >> w;) out.insert(text::nfc(w));
        return out;
    }();
    return words;
}

// The order carries no meaning: `suggesterKnowledge` tries the endings until one leads to a listed
// form, and any such hit gives the same answer.
constexpr std::string_view suggesterGermanSuffixes[] = {"en", "er",  "es",   "em", "e",   "n",   "s",   "st",   "t",
                                                        "et", "ete", "eten", "te", "ten", "est", "ere", "eres", "erer"};

// Keys and set members are NFC, so canonically equivalent spellings meet.
std::string suggesterLowered(std::string_view s) { return text::nfc(text::lower(s)); }

// Builds the form in which a German noun stands in the list: `haus` and `HAUS` both become `Haus`.
// The first grapheme is raised as a whole, so a letter with combining marks is not split.
std::string suggesterCapitalised(std::string_view word)
{
    const auto parts = text::graphemes(word);
    if (parts.empty()) return {};
    std::string out = text::upper(parts.front());
    out += text::lower(word.substr(parts.front().size()));
    return text::nfc(out);
}

// False for an empty word and for scripts without case; `suggesterStartsLower` is therefore not
// its negation.
bool suggesterStartsUpper(std::string_view word)
{
    const auto c = text::firstCodePoint(word);
    return c && text::isUppercase(*c);
}

bool suggesterStartsLower(std::string_view word)
{
    const auto c = text::firstCodePoint(word);
    return c && text::isLowercase(*c);
}

bool suggesterAllNumeric(std::string_view word)
{
    for (char32_t c : text::toCodePoints(word))
        if (!text::isNumber(c)) return false;
    // The loop finds nothing to object to in an empty word, so that case is ruled out here.
    return !word.empty();
}

bool suggesterHas(const std::unordered_set<std::string>& list, const std::string& word) { return list.count(word) > 0; }

// `mutex` guards both other fields. `suggesterLoadedLists` hands out a reference into
// `vocabulary`, so its callers keep the lock until they are done reading, not just during the
// load.
struct SuggesterLists {
    std::mutex mutex;
    bool loaded = false;
    GlossarySuggester::Vocabulary vocabulary;
};

SuggesterLists& suggesterProcessLists()
{
    // Never deleted, so the mutex and the lists can still be used while other static objects are
    // destroyed at exit.
    static auto* lists = new SuggesterLists();
    return *lists;
}

// Loaded together on first use; an unavailable list stays absent for the run.
const GlossarySuggester::Vocabulary& suggesterLoadedLists(SuggesterLists& lists)
{
    if (!lists.loaded) {
        lists.vocabulary.german = GlossarySuggester::Vocabulary::readList(suggesterGermanListPath);
        lists.vocabulary.english = GlossarySuggester::Vocabulary::readList(suggesterEnglishListPath);
        // Set even when a list could not be read, which keeps every later call from trying the
        // files again.
        lists.loaded = true;
    }
    return lists.vocabulary;
}

// Enters a glossary text in every form a transcript word may be compared with. `Anna-Lena` adds
// `anna lena`, `anna`, `lena` and, by the last line, `anna-lena`.
void suggesterAddKnown(std::set<std::string>& known, const std::string& t)
{
    std::string spaced = t;
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    const std::string ls = suggesterLowered(spaced);
    known.insert(ls);
    for (const auto& w : GlossarySuggester::words(ls)) known.insert(w);
    known.insert(suggesterLowered(t));
}

double suggesterRoundedTwo(double v) { return std::round(v * 100.0) / 100.0; }

// Highest count first; equal counts are ordered by descending spelling, so `Zeta` comes before
// `Alpha`. That makes the cut at the limit repeatable.
void suggesterSortCandidates(std::vector<GlossarySuggester::Candidate>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.word > b.word;
    });
}

JSON suggesterListJSON(const std::vector<GlossarySuggester::Candidate>& list, std::size_t limit)
{
    JSON out = JSON::array();
    for (std::size_t i = 0; i < list.size() && i < limit; ++i) out.push_back(list[i].json());
    return out;
}

// Adds one occurrence under `key`. The first one fixes the example and the kind for good. With
// `preferUpper`, a later capitalised spelling replaces a lowercase one but never the reverse:
// `kiwi`, then `Kiwi`, shows `Kiwi` with count 2. `suggest` relies on this when it lets
// four-letter words through by their capital.
void suggesterCount(std::map<std::string, GlossarySuggester::Candidate>& table, const std::string& key,
                    const std::string& spelling, const std::string& session, const std::string& sentence,
                    const char* kind, bool preferUpper)
{
    auto it = table.find(key);
    if (it == table.end()) {
        GlossarySuggester::Candidate c;
        c.word = spelling;
        c.example = GlossarySuggester::snippet(sentence, spelling);
        c.kind = kind;
        it = table.emplace(key, std::move(c)).first;
    }
    auto& c = it->second;
    ++c.count;
    // A set, so several occurrences in one session count as one session.
    c.sessions.insert(session);
    if (preferUpper && suggesterStartsLower(c.word) && suggesterStartsUpper(spelling)) c.word = spelling;
}

std::vector<std::string> suggesterGraphemeList(std::string_view s)
{
    std::vector<std::string> out;
    for (auto g : text::graphemes(s)) out.emplace_back(g);
    return out;
}

} // namespace

// `sessions` becomes the number of sessions, not their names. `term` and `similarity` are written
// only when set, which `suggest` does for mishearings alone.
JSON GlossarySuggester::Candidate::json() const
{
    JSON out{{"word", word},
             {"count", count},
             {"sessions", static_cast<std::int64_t>(sessions.size())},
             {"example", example},
             {"kind", kind}};
    if (term) out["term"] = *term;
    if (similarity) out["similarity"] = suggesterRoundedTwo(*similarity);
    return out;
}

// Nothing is returned when the file cannot be opened, an empty set when it holds no words. The two
// differ for the callers: without a German list every word passes as German, with an empty one
// none does.
std::optional<std::unordered_set<std::string>> GlossarySuggester::Vocabulary::readList(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::unordered_set<std::string> out;
    // Room for 524288 words up front spares repeated rehashing while a long list is read.
    out.reserve(1 << 19);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!text::isValidUTF8(line)) continue;
        // A moved-from `line` may be used again, since the next `getline` clears it before filling
        // it.
        out.insert(text::isNFC(line) ? std::move(line) : text::nfc(line));
    }
    return out;
}

GlossarySuggester GlossarySuggester::standard(std::int64_t minCount, std::int64_t limit)
{
    return GlossarySuggester{defaultKnowledge, defaultNames, minCount, limit};
}

// Two passes: the first counts every word and name over all sessions, the second judges each table
// entry once. The dictionary questions asked through `knowledge` thus come once per distinct word,
// not once per occurrence.
JSON GlossarySuggester::suggest(const std::vector<Transcript>& sessions,
                                const std::vector<GlossaryEntry>& glossary) const
{
    const auto known = knownWords(glossary);
    const auto keys = misheardKeys(glossary);
    std::map<std::string, Candidate> wordTable, nameTable;
    std::int64_t sentences = 0;
    JSON ids = JSON::array();
    // Length is counted in graphemes, so an umlaut is one letter. Both sets hold lowercased NFC
    // words, hence the test with `lw`.
    const auto skipped = [&](const std::string& w, const std::string& lw) {
        return text::graphemeCount(w) < 3 || known.count(lw) || suggesterStopWords().count(lw);
    };
    for (const auto& [session, list] : sessions) {
        ids.push_back(session);
        for (const auto& s : list) {
            if (s.text.empty()) continue;
            ++sentences;
            // Normalised before splitting: the word pattern must end on a letter, so a decomposed
            // accent at the end of a word would otherwise be cut off.
            const std::string sentence = text::nfc(s.text);
            for (const auto& w : words(sentence)) {
                const std::string lw = suggesterLowered(w);
                if (skipped(w, lw) || suggesterAllNumeric(w)) continue;
                suggesterCount(wordTable, lw, w, session, sentence, "", true);
            }
            // Without a name function the name table stays empty, and then no word is kept out of
            // the terms for being a name.
            if (!names) continue;
            for (const auto& raw : names(sentence)) {
                const std::string m = text::nfc(raw);
                const std::string lm = suggesterLowered(m);
                if (skipped(m, lm)) continue;
                suggesterCount(nameTable, lm, m, session, sentence, "name", false);
            }
        }
    }

    std::vector<Candidate> nameList, terms, misheard;
    for (const auto& entry : nameTable) {
        const auto& c = entry.second;
        // A name seen in two sessions is listed even below `minCount`; words get no such
        // allowance.
        if (c.count >= minCount || c.sessions.size() >= 2) nameList.push_back(c);
    }
    for (auto& [lw, c] : wordTable) {
        const std::size_t length = text::graphemeCount(lw);
        // Four-letter words need a capital in at least one occurrence: `kiwi` alone is dropped,
        // `Kiwi` passes.
        if (length < 4 || (length == 4 && !suggesterStartsUpper(c.word))) continue;
        const Knowledge k = knowledge ? knowledge(c.word) : Knowledge::unknown;
        // Comes before the comparison with the glossary, so a German word is never reported as a
        // mishearing, however close to a term it is.
        if (k == Knowledge::german) continue;
        // Two occurrences suffice here whatever `minCount` says. The `continue` below keeps a
        // mishearing from being listed among the terms too.
        if (c.count >= 2) {
            if (auto best = bestMisheard(lw, keys)) {
                c.kind = "hoerfehler";
                c.term = best->first;
                c.similarity = best->second;
                misheard.push_back(c);
                continue;
            }
        }
        // Being in the name table is enough to bar a word, even when the name itself was too rare
        // for `nameList`.
        if (c.count >= minCount && !nameTable.count(lw)) {
            c.kind = k == Knowledge::english ? "englisch" : "unbekannt";
            terms.push_back(c);
        }
    }
    suggesterSortCandidates(nameList);
    suggesterSortCandidates(terms);
    suggesterSortCandidates(misheard);
    // A negative limit becomes 0 and gives empty lists; cast directly to an unsigned type it would
    // turn into a huge number.
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    return JSON{{"sessions", std::move(ids)},
                {"sentences", sentences},
                {"names", suggesterListJSON(nameList, n)},
                {"terms", suggesterListJSON(terms, n)},
                {"misheard", suggesterListJSON(misheard, n)},
                {"hint", hintText}};
}

GlossarySuggester::Knowledge GlossarySuggester::defaultKnowledge(const std::string& word)
{
    auto& lists = suggesterProcessLists();
    // Held for the whole word, first load included, so concurrent runs share one load.
    std::lock_guard lock(lists.mutex);
    return knowledgeWith(suggesterLoadedLists(lists), word);
}

namespace {

// The lists by pointer: a copy of the German list for one word cost more than all the rest of a
// suggestion run.
Knowledge suggesterKnowledge(const std::unordered_set<std::string>* german,
                             const std::unordered_set<std::string>* english, const std::string& word)
{
    // Without the German list nothing can be called foreign. Every word then counts as German, and
    // `suggest` drops it instead of listing all common words as terms.
    if (!german) return Knowledge::german;
    const auto& de = *german;
    const std::string given = text::nfc(word);
    const std::string l = suggesterLowered(given);
    // Three spellings are tried because the list holds nouns capitalised and other words in
    // lowercase: a shouted `HAUS` is found as `Haus`, a verb at the start of a sentence as its
    // lowercase form.
    if (suggesterHas(de, l) || suggesterHas(de, given) || suggesterHas(de, suggesterCapitalised(l)))
        return Knowledge::german;
    const auto letters = suggesterGraphemeList(l);
    const std::size_t length = letters.size();
    for (std::string_view suffix : suggesterGermanSuffixes) {
        const std::size_t suffixLength = text::graphemeCount(suffix);
        if (l.size() < suffix.size() || l.compare(l.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        // At least four letters must remain, or short stems would match by chance: `boten` less
        // `en` leaves three and is passed over. `streamten` less `ten` leaves `stream`, so it
        // counts as German if `Stream` is listed.
        if (length - suffixLength <= 3) continue;
        const std::string stem = l.substr(0, l.size() - suffix.size());
        // The last two tests lead back from an inflected verb to its infinitive, which ends in
        // `en` or `n`.
        if (suggesterHas(de, stem) || suggesterHas(de, suggesterCapitalised(stem)) || suggesterHas(de, stem + "en") ||
            suggesterHas(de, stem + "n"))
            return Knowledge::german;
    }
    if (auto lem = GlossarySuggester::lemma(given)) {
        const std::string m = suggesterLowered(*lem);
        if (m != l && (suggesterHas(de, m) || suggesterHas(de, suggesterCapitalised(m)))) return Knowledge::german;
    }
    if (length >= 7) {
        // Compounds are recognised by their last part alone, with at least three letters before it
        // and four in it. For `zoomtreffen`, 11 letters, `j` runs from 3 to 7; at 4 the tail is
        // `treffen`, so a listed `Treffen` makes the word German. What stands before the tail is
        // not looked up.
        for (std::size_t j = 3; j + 4 <= length; ++j) {
            std::string tail;
            for (std::size_t i = j; i < length; ++i) tail += letters[i];
            if (suggesterHas(de, suggesterCapitalised(tail)) || suggesterHas(de, tail)) return Knowledge::german;
        }
    }
    // Asked last, so a word in both lists is German. Only the lowercased form is tried, so a word
    // listed solely with a capital comes out as unknown.
    if (english && suggesterHas(*english, l)) return Knowledge::english;
    return Knowledge::unknown;
}

} // namespace

GlossarySuggester::Knowledge GlossarySuggester::knowledgeWith(const Vocabulary& vocabulary, const std::string& word)
{
    // Missing lists are passed as null pointers, which `suggesterKnowledge` tells apart from empty
    // ones.
    return suggesterKnowledge(vocabulary.german ? &*vocabulary.german : nullptr,
                              vocabulary.english ? &*vocabulary.english : nullptr, word);
}

// No German lemmatiser is at hand on this platform; the stem and compound rules above carry
// the inflected forms instead.
std::optional<std::string> GlossarySuggester::lemma(const std::string&) { return std::nullopt; }

std::vector<std::string> GlossarySuggester::defaultNames(const std::string& text)
{
    auto& lists = suggesterProcessLists();
    // `namesWith` runs under this lock and must not call `defaultKnowledge`, which takes the same
    // non-recursive mutex.
    std::lock_guard lock(lists.mutex);
    return namesWith(suggesterLoadedLists(lists), text);
}

// Without a name tagger: a suggesterCapitalised word inside a sentence that the German list does not
// know, and that the English list either lacks or knows only as a proper noun, is taken for a
// name; neighbours joined by one space make one name ("Anna Meier"). German capitalises every
// noun, so without the German list nothing can be told apart and no name is given.
std::vector<std::string> GlossarySuggester::namesWith(const Vocabulary& vocabulary, const std::string& sentence)
{
    std::vector<std::string> out;
    if (!vocabulary.german) return out;
    const auto isName = [&](const std::string& w) {
        if (!suggesterStartsUpper(w) || text::graphemeCount(w) < 2) return false;
        // Words all in capitals, such as `NATO`, are taken for abbreviations or shouting and give
        // no name.
        if (text::upper(w) == w) return false;
        // The English list is left out because only the German verdict matters here; the English
        // one is judged below by its capitals.
        if (suggesterKnowledge(&*vocabulary.german, nullptr, w) == Knowledge::german) return false;
        if (!vocabulary.english) return true;
        // A word listed in both forms passes: with `Bill` and `bill` in the list, the first test
        // is enough. With only `street` listed, `Street` fails both.
        return suggesterHas(*vocabulary.english, text::nfc(w)) ||
               !suggesterHas(*vocabulary.english, suggesterLowered(w));
    };
    std::size_t previousEnd = 0;
    bool first = true;
    std::optional<std::string> open;
    std::size_t openEnd = 0;
    for (const auto& match : suggesterWordPattern().findAll(sentence)) {
        const auto range = match.range();
        const std::string_view between(sentence.data() + previousEnd, range.begin - previousEnd);
        // The first word of a sentence is capitalised anyway, so its capital proves nothing. Only
        // the text between two words is searched, and a colon, semicolon or line break counts as a
        // start as well.
        const bool startsSentence = first || between.find_first_of(".!?:;\n") != std::string_view::npos;
        const std::string w = sentence.substr(range.begin, range.end - range.begin);
        first = false;
        previousEnd = range.end;
        if (!startsSentence && isName(w)) {
            // In `Heute kam Anna Meier`, `Heute` is skipped as the start, `Anna` opens a name and
            // `Meier`, one space on, extends it. In `Anna, Meier` the comma makes two names.
            if (open && between == " " && openEnd == range.begin - 1) {
                *open += " " + w;
            } else {
                if (open) out.push_back(*open);
                open = w;
            }
            openEnd = range.end;
            continue;
        }
        // An ordinary word or a new sentence ends the open name, so names never reach across
        // either.
        if (open) out.push_back(*open);
        open.reset();
    }
    // A name that runs to the end of the text has no following word to close it.
    if (open) out.push_back(*open);
    return out;
}

// Cuts by graphemes, so no character is split, and keeps up to 40 on each side of the word. In a
// text of 200 with the word at 100 to 105, it returns 60 to 145 with an ellipsis at both ends.
// Texts of up to 90 come back whole; a longer one in which the word is not found gives its first
// 90, without an ellipsis.
std::string GlossarySuggester::snippet(std::string_view text, std::string_view word)
{
    const std::size_t total = text::graphemeCount(text);
    if (total > 90) {
        if (auto found = text::find(text, word, text::CompareOptions{true, false, false})) {
            const std::size_t start = text::graphemeIndexOfByte(text, found->begin);
            const std::size_t end = text::graphemeIndexOfByte(text, found->end);
            const std::size_t from = start > 40 ? start - 40 : 0;
            const std::size_t to = std::min(total, end + 40);
            const std::size_t b = text::byteOffsetOfGrapheme(text, from);
            const std::size_t e = text::byteOffsetOfGrapheme(text, to);
            std::string out;
            if (from > 0) out += "…";
            out += text.substr(b, e - b);
            if (to < total) out += "…";
            return out;
        }
    }
    return std::string(text::prefixGraphemes(text, 90));
}

// One minus the edit distance over the longer length: `meier` and `maier` differ in one of five
// letters, which gives 0.8. Empty input is settled first, as two empty strings would divide by
// zero.
double GlossarySuggester::similarity(std::string_view a, std::string_view b)
{
    const auto x = text::graphemes(a);
    const auto y = text::graphemes(b);
    if (x.empty() || y.empty()) return x.empty() && y.empty() ? 1.0 : 0.0;
    const double longest = static_cast<double>(std::max(x.size(), y.size()));
    return 1.0 - static_cast<double>(text::editDistance(x, y)) / longest;
}

// Gives words that sound alike in German the same digits, after the Kölner Phonetik. `Schmidt`
// yields 8 8 6 0 2 2, collapsed 8602, and without the inner vowel 862; `Schmitt` ends at 862 too.
// An `h` gets no digit but still affects its neighbours.
std::string GlossarySuggester::phoneticKey(std::string_view word)
{
    std::u32string letters;
    for (char32_t c : text::toCodePoints(text::lower(word))) {
        if (c == U'ä') c = U'a';
        if (c == U'ö') c = U'o';
        if (c == U'ü') c = U'u';
        if (c == U'ß') c = U's';
        // Hyphens and apostrophes go before the coding, so the letters around them become
        // neighbours and `E-Mail` is coded like `Email`.
        if (text::isLetter(c)) letters.push_back(c);
    }
    const auto in = [](char32_t c, std::u32string_view set) {
        return c != 0 && set.find(c) != std::u32string_view::npos;
    };
    std::string codes;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char32_t c = letters[i];
        // 0 stands for no neighbour at either end of the word and matches no set.
        const char32_t before = i > 0 ? letters[i - 1] : 0;
        const char32_t after = i + 1 < letters.size() ? letters[i + 1] : 0;
        if (in(c, U"aeijouy"))
            codes += '0';
        else if (c == U'b')
            codes += '1';
        else if (c == U'p')
            codes += after == U'h' ? '3' : '1';
        else if (c == U'd' || c == U't')
            codes += in(after, U"csz") ? '8' : '2';
        else if (in(c, U"fvw"))
            codes += '3';
        else if (in(c, U"gkq"))
            codes += '4';
        else if (c == U'c') {
            // At the start of a word only the next letter decides: `Carl` begins with 4, `Celle`
            // with 8. Further in, a preceding `s` or `z` turns the 4 into 8, as in `sch`.
            if (i == 0)
                codes += in(after, U"ahkloqrux") ? '4' : '8';
            else if (in(after, U"ahkoqux"))
                codes += in(before, U"sz") ? '8' : '4';
            else
                codes += '8';
        } else if (c == U'x')
            codes += in(before, U"ckq") ? "8" : "48";
        else if (c == U'l')
            codes += '5';
        else if (c == U'm' || c == U'n')
            codes += '6';
        else if (c == U'r')
            codes += '7';
        else if (c == U's' || c == U'z')
            codes += '8';
    }
    // Repeats must be collapsed while the vowels' zeros are still there: `Mama` is 6060 and
    // becomes 66, but dropping the zeros first would leave a single 6. A leading zero stays, so
    // `Anna` gives 06.
    std::string collapsed;
    for (char d : codes)
        if (collapsed.empty() || collapsed.back() != d) collapsed += d;
    std::string out;
    for (std::size_t i = 0; i < collapsed.size(); ++i)
        if (collapsed[i] != '0' || i == 0) out += collapsed[i];
    return out;
}

// Expects `word` lowercased, as the keys are, and returns the glossary term behind the closest
// key, which may be longer than the key itself. Among equally close keys the first in glossary
// order wins.
std::optional<std::pair<std::string, double>> GlossarySuggester::bestMisheard(const std::string& word,
                                                                              const std::vector<Key>& keys)
{
    const std::string p = phoneticKey(word);
    std::optional<std::pair<std::string, double>> best;
    for (const auto& [key, term] : keys) {
        if (key == word) continue;
        const double e = similarity(word, key);
        // Spelling alone suffices from 0.7. Below that the sound must agree: `filip` and `philipp`
        // reach only 0.57, but both have the key 351, so the pair is accepted. Phonetic keys of
        // under three digits say too little to count.
        const bool accepted = e >= 0.7 || (p.size() >= 3 && e >= 0.55 && similarity(p, phoneticKey(key)) >= 0.75);
        if (accepted && (!best || e > best->second)) best = std::make_pair(term, e);
    }
    return best;
}

// Heard forms, replacements and translations count as known besides the terms, so a mishearing
// already recorded in the glossary is not suggested again.
std::set<std::string> GlossarySuggester::knownWords(const std::vector<GlossaryEntry>& glossary)
{
    std::set<std::string> known;
    for (const auto& entry : glossary) {
        suggesterAddKnown(known, entry.term);
        for (const auto& form : entry.misheard) {
            suggesterAddKnown(known, form.heard);
            if (form.replace) suggesterAddKnown(known, *form.replace);
        }
        for (const auto& translation : entry.translations)
            if (!translation.second.empty()) suggesterAddKnown(known, translation.second);
    }
    return known;
}

// `Maria Magdalena` gives three keys: the whole, `maria` and `magdalena`, all leading to the full
// term. `Haus am See` gives only the whole, since just one of its words has four letters.
std::vector<GlossarySuggester::Key> GlossarySuggester::misheardKeys(const std::vector<GlossaryEntry>& glossary)
{
    std::vector<Key> keys;
    for (const auto& entry : glossary) {
        const std::string l = suggesterLowered(entry.term);
        if (text::graphemeCount(l) >= 4) keys.emplace_back(l, entry.term);
        std::vector<std::string> long_;
        for (const auto& w : words(l))
            if (text::graphemeCount(w) >= 4) long_.push_back(w);
        // A term of two or more such words gives each of them as a key of its own.
        if (long_.size() >= 2)
            for (const auto& w : long_) keys.emplace_back(w, entry.term);
    }
    return keys;
}

// Words come in text order with their spelling and repeats kept; lowercasing and normalising are
// left to the caller.
std::vector<std::string> GlossarySuggester::words(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& m : suggesterWordPattern().findAll(text)) {
        const auto r = m.range();
        out.emplace_back(text.substr(r.begin, r.end - r.begin));
    }
    return out;
}

// Expects a lowercased NFC word: `der` is found, `Der` is not.
bool GlossarySuggester::isStopWord(const std::string& word) { return suggesterStopWords().count(word) > 0; }

} // namespace kelvane
