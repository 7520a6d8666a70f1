// The questions the planner, the prompts and the session ask a running order, and the texts
// derived from it: prepared verses, read-along texts and prompt lines.
#include <algorithm>
#include <charconv>
#include <tuple>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

namespace {

// Length in characters, not bytes: "für" has four bytes but counts 3. Pure ASCII words have one
// byte per character, which spares them the grapheme count.
std::size_t queryLength(std::string_view s)
{
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? s.size() : text::graphemeCount(s);
}

std::optional<BibleReference> queryFirstReference(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    auto found = BibleReferenceParser::references(*text);
    if (found.empty()) return std::nullopt;
    return found.front().normalized();
}

// An optional sign and decimal digits, nothing else.
std::optional<long long> queryWholeNumber(std::string_view s)
{
    // std::from_chars accepts a minus but no plus, so the plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s == "-") return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole word must be used up, so "16a" is no number, and neither is a value too large for
    // long long.
    if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string_view queryTrimPunctuation(std::string_view word) { return text::trimIf(word, text::isPunctuation); }

void queryAddVerses(std::set<long long>& out, const std::optional<BibleReference>& reference)
{
    // A reference to a whole chapter adds no verses, since there is no range to list. Verses 16 to
    // 18 add 16, 17 and 18; an end before the start adds nothing.
    if (!reference || !reference->verseStart) return;
    const long long first = *reference->verseStart;
    const long long last = reference->verseEnd ? *reference->verseEnd : first;
    // A reference spans at most a chapter; a range far beyond any chapter is someone's typo.
    for (long long v = first; v <= last && v - first < 1000; ++v) out.insert(v);
}

std::set<long long> queryVerseSet(const std::optional<BibleReference>& a,
                                  const std::optional<BibleReference>& b = std::nullopt)
{
    std::set<long long> out;
    queryAddVerses(out, a);
    queryAddVerses(out, b);
    return out;
}

std::map<std::string, std::string> queryTranslations(BibleStore& bibles, const BibleReference& reference,
                                                     const std::vector<std::string>& targets)
{
    std::map<std::string, std::string> out;
    for (const auto& lang : targets) {
        const auto verses = bibles.verses(reference, lang);
        // A language without the passage gets no key at all, so the map tells "not available"
        // apart from a text.
        if (verses.empty()) continue;
        std::string joined;
        for (const auto& v : verses) {
            if (!joined.empty()) joined += ' ';
            joined += v.text;
        }
        out[lang] = std::move(joined);
    }
    return out;
}

// Name-word form: folded and lower-cased, "th" as "t", runs of one character as one.
std::string queryNameWordForm(std::string_view word)
{
    // "th" is shortened before runs are collapsed, so the double t left behind disappears as well:
    // "Matthias" becomes "matthias", then "mattias", then "matias", the same form that "Matias"
    // gets.
    const std::string folded = text::lower(RunningOrder::fold(word));
    std::string noTH;
    noTH.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (folded[i] == 't' && i + 1 < folded.size() && folded[i + 1] == 'h') {
            noTH += 't';
            ++i;
        } else {
            noTH += folded[i];
        }
    }
    std::string out;
    char32_t last = 0;
    bool any = false;
    for (std::size_t i = 0; i < noTH.size();) {
        const auto d = text::decodeAt(noTH, i);
        if (!any || d.codePoint != last) out.append(noTH, i, d.length);
        last = d.codePoint;
        any = true;
        i += d.length;
    }
    return out;
}

// The words of a text at white space, at most `limit` of them.
std::vector<std::string_view> queryWordsUpTo(std::string_view s, std::size_t limit)
{
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    bool inWord = false;
    // The scan stops as soon as `limit` words are found, so a long text costs only its beginning.
    // The views point into `s`, which must outlive them.
    for (std::size_t i = 0; i < s.size() && out.size() < limit;) {
        const auto c = static_cast<unsigned char>(s[i]);
        bool space = false;
        std::size_t length = 1;
        if (c < 0x80) {
            space = c == ' ' || (c >= '\t' && c <= '\r');
        } else {
            const auto d = text::decodeAt(s, i);
            space = text::isWhitespace(d.codePoint);
            length = d.length;
        }
        if (space && inWord) {
            out.push_back(s.substr(begin, i - begin));
            inWord = false;
        } else if (!space && !inWord) {
            begin = i;
            inWord = true;
        }
        i += length;
    }
    // The last word has no white space after it to close it, so it is added here.
    if (inWord && out.size() < limit) out.push_back(s.substr(begin));
    return out;
}

std::optional<std::string> queryOpening(const std::optional<std::string>& textIn, std::size_t count)
{
    if (!textIn) return std::nullopt;
    // One word more than wanted is fetched, just to learn whether the text goes on. With a count
    // of 3, "Im Anfang war das Wort" gives "Im Anfang war …" in quotes, while "Im Anfang war" gets
    // no ellipsis.
    const auto words = queryWordsUpTo(*textIn, count + 1);
    if (words.empty()) return std::nullopt;
    std::string out = "\"";
    for (std::size_t i = 0; i < words.size() && i < count; ++i) {
        if (i > 0) out += ' ';
        out += words[i];
    }
    if (words.size() > count) out += " …";
    out += '"';
    return out;
}

std::string queryJoinFields(const std::vector<std::optional<std::string>>& fields)
{
    std::string out;
    bool first = true;
    for (const auto& f : fields) {
        // An absent field vanishes together with its separator, whereas a present but empty one
        // keeps its place: "a", absent, "b" gives "a | b", but "a" and an empty string give "a |
        // ".
        if (!f) continue;
        if (!first) out += " | ";
        out += *f;
        first = false;
    }
    return out;
}

bool queryOverlaps(const BibleReference& a, const BibleReference& b)
{
    if (a.book != b.book || a.chapter != b.chapter) return false;
    // Without a first verse a reference means the whole chapter and overlaps everything in it.
    // Ranges include both ends, so 16 to 18 and 18 to 20 overlap in verse 18.
    if (!a.verseStart || !b.verseStart) return true;
    const int as = *a.verseStart, ae = a.verseEnd.value_or(as);
    const int bs = *b.verseStart, be = b.verseEnd.value_or(bs);
    return ae >= bs && be >= as;
}

} // namespace

std::vector<BibleReference> RunningOrder::references() const
{
    std::vector<BibleReference> out;
    for (const auto& s : passages())
        if (std::find(out.begin(), out.end(), s.reference) == out.end()) out.push_back(s.reference);
    return out;
}

std::vector<RunningOrder::Match> RunningOrder::matchesFor(const BibleReference& reference) const
{
    return matchesFor(passages(), reference);
}

std::vector<RunningOrder::Match> RunningOrder::matchesFor(const std::vector<Passage>& places,
                                                          const BibleReference& reference)
{
    // A possible match with its sort keys: the number of verses its passage covers and its place
    // in the list.
    struct Candidate {
        Match match;
        int span;
        std::size_t position;
    };
    std::vector<Candidate> candidates;
    for (std::size_t p = 0; p < places.size(); ++p) {
        const auto& place = places[p];
        const auto& r = place.reference;
        if (r.book != reference.book || r.chapter != reference.chapter) continue;
        Match match{place.entryID, place.partID, false};
        if (!r.verseStart) {
            // 999 stands in for the length of a whole chapter, which puts such a passage behind
            // the shorter verse ranges. It is never exact.
            candidates.push_back({match, 999, p});
            continue;
        }
        const int s = *r.verseStart, e = r.verseEnd.value_or(s);
        // A question about the whole chapter matches every place in it, none of them exactly, so
        // the shortest passage leads.
        if (!reference.verseStart) {
            candidates.push_back({match, e - s + 1, p});
            continue;
        }
        const int qs = *reference.verseStart, qe = reference.verseEnd.value_or(qs);
        // For a passage of verses 16 to 18, a question for 18 to 20 overlaps and is exact because
        // it starts inside; one for 14 to 16 overlaps too but starts before, so it isn't.
        if (qe >= s && e >= qs) {
            match.exact = qs >= s;
            candidates.push_back({match, e - s + 1, p});
        }
    }
    // `exact` is negated because false sorts before true. Asked for verse 16, a passage of 16 to
    // 17 (span 2) comes before one of 1 to 21 (span 21), though both are exact.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::make_tuple(!a.match.exact, a.span, a.position) <
               std::make_tuple(!b.match.exact, b.span, b.position);
    });
    std::vector<Match> out;
    std::set<std::string> seen;
    for (auto& c : candidates) {
        const std::string key = c.match.entryID + "/" + c.match.partID.value_or("");
        // After sorting, the first match of an entry and part is their best one, so later repeats
        // can be dropped.
        if (!seen.insert(key).second) continue;
        out.push_back(std::move(c.match));
    }
    return out;
}

const RunningOrder::Entry* RunningOrder::nameEntry(std::string_view textIn) const
{
    std::set<std::string> tokens;
    // Words of one or two characters, such as "Dr", are left out, as they would link unrelated
    // names.
    for (auto& w : splitOnSpaces(fold(textIn)))
        if (queryLength(w) > 2) tokens.insert(std::move(w));
    if (tokens.empty()) return nullptr;
    for (const auto& e : entries) {
        if (e.art != RunningOrderKind::name || !e.name) continue;
        std::set<std::string> words;
        for (auto& w : splitOnSpaces(fold(*e.name)))
            if (queryLength(w) > 2) words.insert(std::move(w));
        // std::all_of is true for an empty set, so without this line a name made only of short
        // words would match any text.
        if (words.empty()) continue;
        // `allTokens` means that the text holds the whole name, `allWords` that the name holds the
        // whole text. For the entry "Anna Maria", the text "Lied mit Anna Maria" passes the first
        // test and "Anna" the second.
        const bool allTokens =
            std::all_of(words.begin(), words.end(), [&](const auto& w) { return tokens.contains(w); });
        const bool allWords =
            std::all_of(tokens.begin(), tokens.end(), [&](const auto& t) { return words.contains(t); });
        if (allTokens || allWords) return &e;
    }
    // The first word of a name alone is enough only in this second pass, so that a full match in a
    // later entry beats a shared first name in an earlier one.
    for (const auto& e : entries) {
        if (e.art != RunningOrderKind::name || !e.name) continue;
        const auto words = splitOnSpaces(fold(*e.name));
        if (!words.empty() && tokens.contains(words.front())) return &e;
    }
    return nullptr;
}

const RunningOrder::Entry* RunningOrder::nameEntry(const std::vector<std::string>& introduced) const
{
    std::vector<std::string> forms;
    for (const auto& w : introduced) {
        std::string form = queryNameWordForm(w);
        if (queryLength(form) > 2) forms.push_back(std::move(form));
    }
    if (forms.empty()) return nullptr;
    for (const auto& e : entries) {
        if (e.art != RunningOrderKind::name || !e.name) continue;
        for (const auto& raw : splitOnSpaces(fold(*e.name))) {
            const std::string word = queryNameWordForm(raw);
            const std::size_t length = queryLength(word);
            if (length <= 2) continue;
            for (const auto& form : forms) {
                if (form == word) return &e;
                // Similar spellings count only when both forms have at least five characters,
                // because one differing letter in a short name soon makes another name. Entries
                // are tried in order, so a similar name in an earlier entry wins over an equal one
                // further down.
                if (length >= 5 && queryLength(form) >= 5 && ReadAlong::similarity(form, word) > 0) return &e;
            }
        }
    }
    return nullptr;
}

std::optional<std::size_t> RunningOrder::index(std::string_view id) const
{
    const Entry* e = entryByID(id);
    if (!e) return std::nullopt;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == e->id) return i;
    return std::nullopt;
}

std::string RunningOrder::verseText(std::string_view input, const std::set<long long>& verses)
{
    auto words = splitWords(input);
    std::vector<std::string> kept;
    kept.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto number = queryWholeNumber(queryTrimPunctuation(words[i]));
        // A number at the very start goes whatever its value, but later ones only if they are
        // verses of the passage. With verses 16 and 17, "16 Denn also 17 hat 40 Tage" becomes
        // "Denn also hat 40 Tage", so numbers that belong to the wording stay.
        if (i == 0 && number) continue;
        if (number && verses.contains(*number)) continue;
        kept.push_back(std::move(words[i]));
    }
    std::string joined;
    for (const auto& w : kept) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    // Marks are removed from the joined text, not word by word, so one attached to a word goes
    // too. After an erase the search resumes at the same position, where the rest has moved up.
    for (const std::string_view mark : {std::string_view("[…]"), std::string_view("[...]")})
        for (std::size_t at = joined.find(mark); at != std::string::npos; at = joined.find(mark, at))
            joined.erase(at, mark.size());
    const std::size_t begin = joined.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    const std::size_t end = joined.find_last_not_of(' ');
    return joined.substr(begin, end - begin + 1);
}

std::vector<PreparedVerse> RunningOrder::slidesVerse(BibleStore& bibles, const std::vector<std::string>& targets) const
{
    std::vector<PreparedVerse> out;
    for (const auto& e : entries) {
        if (e.art != RunningOrderKind::verse) continue;
        const auto entryReference = e.reference();
        if (e.parts) {
            const auto& parts = *e.parts;
            // The references of all parts are gathered first, because the overlap test below
            // compares a part with those after it as well.
            std::vector<std::optional<BibleReference>> own;
            own.reserve(parts.size());
            for (const auto& t : parts) own.push_back(queryFirstReference(t.passage));
            for (std::size_t k = 0; k < parts.size(); ++k) {
                const auto& part = parts[k];
                if (!part.text) continue;
                std::optional<BibleReference> reference = own[k];
                // Only a sole part may borrow the entry's reference; with several parts it would
                // be unclear which verses belong to which.
                if (!reference && parts.size() == 1 && e.passage) reference = entryReference;
                if (!reference || !reference->verseStart) continue;
                bool unique = true;
                // When two parts share verses, for instance both halves of verse 16, the Bible
                // text of the reference would cover more than either slide shows. Such parts keep
                // their wording but get no translations.
                for (std::size_t o = 0; o < parts.size() && unique; ++o)
                    if (o != k && own[o] && queryOverlaps(*own[o], *reference)) unique = false;
                PreparedVerse verse;
                verse.reference = *reference;
                verse.text = verseText(*part.text, queryVerseSet(reference, entryReference));
                if (unique) verse.translations = queryTranslations(bibles, *reference, targets);
                out.push_back(std::move(verse));
            }
        }
        // The entry's own text is added besides its parts, not instead of them.
        if (e.text && entryReference && entryReference->verseStart) {
            PreparedVerse verse;
            verse.reference = *entryReference;
            verse.text = verseText(*e.text, queryVerseSet(entryReference));
            verse.translations = queryTranslations(bibles, *entryReference, targets);
            out.push_back(std::move(verse));
        }
    }
    // Texts of at most two words are dropped, as they are too short to tell one quotation from
    // another.
    std::erase_if(out, [](const PreparedVerse& v) { return BibleStore::normalizedWords(v.text).size() <= 2; });
    return out;
}

std::vector<ReadAlong::Text> RunningOrder::readAlongTexts() const
{
    std::vector<ReadAlong::Text> out;
    for (const auto& e : entries) {
        if (e.art != RunningOrderKind::verse) continue;
        const auto entryReference = e.reference();
        const bool partsHaveText =
            e.parts && std::any_of(e.parts->begin(), e.parts->end(), [](const Part& t) { return t.text.has_value(); });
        // One part with wording is enough to leave the entry's own text out. Unlike slidesVerse,
        // this needs no recognised reference: without one, just a leading number is removed.
        if (partsHaveText) {
            const auto& parts = *e.parts;
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (!parts[k].text) continue;
                const auto verses = queryVerseSet(queryFirstReference(parts[k].passage), entryReference);
                // Position and total count all parts, including those without wording: if only the
                // third of three has a text, it is passed as index 2 of 3.
                out.emplace_back(e.id, parts[k].id, static_cast<int>(k), static_cast<int>(parts.size()),
                                 verseText(*parts[k].text, verses));
            }
        } else if (e.text) {
            out.emplace_back(e.id, std::nullopt, 0, 1, verseText(*e.text, queryVerseSet(entryReference)));
        }
    }
    std::erase_if(out, [](const ReadAlong::Text& t) { return t.words.empty(); });
    return out;
}

std::vector<std::string> RunningOrder::compactLines(const VerseStart& verseStart, std::size_t words) const
{
    const auto startOf = [&](const std::optional<BibleReference>& reference) -> std::optional<std::string> {
        // Calling an empty std::function throws, so a caller without Bible texts may pass one and
        // simply gets no openings.
        if (!reference || !verseStart) return std::nullopt;
        return queryOpening(verseStart(*reference), words);
    };
    std::vector<std::string> out;
    for (const auto& e : entries) {
        switch (e.art) {
        case RunningOrderKind::name: {
            std::string person;
            if (e.role) person = *e.role;
            if (e.name) person += (person.empty() ? "" : " ") + *e.name;
            out.push_back(queryJoinFields({e.id, std::string("Name"), person}));
            break;
        }
        case RunningOrderKind::announcement: {
            std::optional<std::string> what = e.title;
            if (!what) what = queryOpening(e.text, words);
            // With neither title nor text the field is empty rather than absent, so the line keeps
            // three fields: "a7 | Ansage | ".
            if (!what) what = std::string();
            out.push_back(queryJoinFields({e.id, std::string("Ansage"), what}));
            break;
        }
        case RunningOrderKind::verse: {
            auto opening = queryOpening(e.text, words);
            // The entry's own wording comes first and the Bible text is asked for only when there
            // is none. If both are missing, queryJoinFields leaves the field out.
            if (!opening) opening = startOf(e.reference());
            out.push_back(queryJoinFields({e.id, std::string("Vers"), e.passage, opening}));
            if (!e.parts) break;
            for (const auto& t : *e.parts) {
                auto partOpening = queryOpening(t.text, words);
                if (!partOpening) partOpening = startOf(queryFirstReference(t.passage));
                // Two leading spaces set a part's line off from its entry's, and the entry's id is
                // repeated so that the line can be understood alone.
                out.push_back(queryJoinFields({"  " + t.id, "Teil von " + e.id, t.passage, partOpening}));
            }
            break;
        }
        }
    }
    return out;
}

} // namespace kelvane
