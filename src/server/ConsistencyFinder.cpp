#include "server/ConsistencyFinder.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>

#include "core/text/GlossaryIndex.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "server/GlossarySuggester.hpp"

namespace kelvane {

namespace {

using Counter = std::map<std::string, std::int64_t>;

struct ConsistencyRow {
    std::unordered_set<std::string> source;
    std::unordered_set<std::string> target;
    std::string text;
    std::string translation;
};

const text::Regex& consistencyWordPattern()
{
    static const text::Regex pattern("\\p{L}[\\p{L}\\p{M}\\u200C\\u0640'’-]*");
    return pattern;
}

const std::set<std::string>& consistencyFillers()
{
    static const std::set<std::string> words{"deswegen", "deshalb", "darum", "trotzdem", "fall",
                                             "falls",    "mal",     "leute", "jetzt"};
    return words;
}

const std::unordered_set<std::string>& consistencyTargetStops()
{
    static const std::unordered_set<std::string> words = [] {
        const char* list[] = {"his",    "her",  "him",    "its",  "our",  "your",  "their", "my",   "me",    "us",
                              "them",   "just", "really", "very", "also", "still", "into",  "from", "about", "like",
                              "some",   "more", "much",   "even", "only", "one",   "now",   "then", "out",   "up",
                              "down",   "پس",   "همین",   "این",  "آن",   "را",    "و",     "به",   "از",    "که",
                              "با",     "در",   "برای",   "تا",   "یا",   "آیا",   "هم",    "نیز",  "اما",   "ولی",
                              "اینطور", "چون",  "خیلی",   "هر",   "همه",  "یک",    "می",    "است",  "هست",   "بود",
                              "شد",     "کرد",  "کنید",   "باید", "خود",  "de",    "la",    "le",   "les",   "et",
                              "un",     "une",  "des",    "du",   "en",   "el",    "los",   "las",  "y",     "que",
                              "i",      "w",    "na",     "się",  "bir",  "ve",    "bu"};
        std::unordered_set<std::string> out;
        for (const char* w : list) out.insert(ConsistencyFinder::targetForm(w, "fa"));
        return out;
    }();
    return words;
}

constexpr std::string_view consistencyPersianSuffixes[] = {
    "هایمان", "هایتان", "هایشان", "های", "ها", "مان", "تان", "شان", "ام", "ات", "اش", "م", "ت", "ش", "ی"};

bool consistencyASCII(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Plain ASCII words (most of them) skip ICU: counting graphemes and lower-casing with ICU for
// every word of every sentence pair was most of a run over fifty services.
std::size_t consistencyLength(std::string_view s) { return consistencyASCII(s) ? s.size() : text::graphemeCount(s); }

std::string consistencyLower(std::string_view s)
{
    return consistencyASCII(s) ? text::asciiLower(s) : text::nfc(text::lower(s));
}

bool consistencyStartsUpper(std::string_view word)
{
    const auto c = text::firstCodePoint(word);
    return c && text::isUppercase(*c);
}

std::optional<std::string> consistencyMostFrequent(const Counter& counter)
{
    std::optional<std::string> best;
    std::int64_t most = 0;
    for (const auto& [key, count] : counter)
        if (!best || count > most) {
            best = key;
            most = count;
        }
    return best;
}

// The form as shown: tatweels removed, zero-width non-joiners trimmed from both ends.
std::string consistencyDisplay(std::string_view word)
{
    std::string out;
    for (char32_t c : text::toCodePoints(word))
        if (c != U'\u0640') text::appendUTF8(out, c);
    const std::string zwnj = "\u200C";
    while (out.starts_with(zwnj)) out.erase(0, zwnj.size());
    while (out.ends_with(zwnj)) out.erase(out.size() - zwnj.size());
    return out;
}

bool consistencyStartsWithPrefix(std::string_view whole, std::string_view of, std::size_t characters)
{
    return whole.starts_with(text::prefixGraphemes(of, characters));
}

} // namespace

std::vector<std::string> ConsistencyFinder::words(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& m : consistencyWordPattern().findAll(text)) {
        const auto r = m.range();
        std::string w(text.substr(r.begin, r.end - r.begin));
        for (bool trimmed = true; trimmed && !w.empty();) {
            trimmed = false;
            for (std::string_view mark : {std::string_view("'"), std::string_view("’"), std::string_view("-")}) {
                if (w.starts_with(mark)) {
                    w.erase(0, mark.size());
                    trimmed = true;
                }
                if (w.ends_with(mark)) {
                    w.erase(w.size() - mark.size());
                    trimmed = true;
                }
            }
        }
        if (!w.empty()) out.push_back(std::move(w));
    }
    return out;
}

std::string ConsistencyFinder::sourceStem(std::string_view word, std::string_view language)
{
    std::string w(word);
    std::replace(w.begin(), w.end(), '-', ' ');
    static const std::vector<std::string> german{"ens", "en", "es", "er", "e", "n", "s"};
    static const std::vector<std::string> other{"es", "s"};
    const auto length = consistencyLength(w);
    for (const auto& suffix : language == "de" ? german : other)
        if (w.ends_with(suffix) && length - consistencyLength(suffix) > 3) return w.substr(0, w.size() - suffix.size());
    return w;
}

std::string ConsistencyFinder::targetForm(std::string_view word, std::string_view language)
{
    std::string out;
    const bool joined = language == "fa" || language == "ar";
    if (consistencyASCII(word)) {
        out = text::asciiLower(word);
        if (language == "en" && out.size() > 4 && out.ends_with('s') && !out.ends_with("ss")) out.pop_back();
        return out;
    }
    for (char32_t c : text::toCodePoints(text::lower(word))) {
        if (c == U'\u0640') continue;
        if (u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK) continue;
        if (joined && c == U'\u200C') continue;
        text::appendUTF8(out, c);
    }
    if (language == "fa") {
        const auto length = consistencyLength(out);
        for (std::string_view suffix : consistencyPersianSuffixes)
            if (out.ends_with(suffix) && length - consistencyLength(suffix) > 1) {
                out.erase(out.size() - suffix.size());
                break;
            }
    } else if (language == "en") {
        if (consistencyLength(out) > 4 && out.ends_with('s') && !out.ends_with("ss")) out.pop_back();
    }
    return out;
}

bool ConsistencyFinder::similar(std::string_view x, std::string_view k)
{
    const std::size_t m = std::min(consistencyLength(x), consistencyLength(k));
    const std::size_t p = std::max<std::size_t>(m >= 2 ? m - 2 : 0, 3);
    if (consistencyStartsWithPrefix(x, k, p) || consistencyStartsWithPrefix(k, x, p)) return true;
    if (m > 2 && (x.find(k) != std::string_view::npos || k.find(x) != std::string_view::npos)) return true;
    return m >= 4 && GlossarySuggester::similarity(x, k) >= 0.75;
}

std::vector<ConsistencyFinder::Finding> ConsistencyFinder::findings(
    const std::vector<Sentence>& sentences, const std::vector<GlossaryEntry>& glossary,
    const std::optional<std::vector<std::string>>& languages) const
{
    std::vector<std::string> targets;
    if (languages) {
        targets = *languages;
    } else {
        std::set<std::string> seen;
        for (const auto& s : sentences)
            for (const auto& [code, _] : s.translations) seen.insert(code);
        targets.assign(seen.begin(), seen.end());
    }
    std::vector<Finding> all;
    for (const auto& source : SourceLanguage::allCases()) {
        std::vector<const Sentence*> pair;
        for (const auto& s : sentences)
            if (s.source.rawValue == source.rawValue && !s.text.empty()) pair.push_back(&s);
        if (pair.empty()) continue;
        for (const auto& target : targets) {
            if (target == source.rawValue) continue;
            auto found = findings(pair, source.rawValue, target, glossary);
            all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        }
    }
    const auto others = [](const Finding& f) {
        std::int64_t sum = 0;
        for (std::size_t i = 1; i < f.renderings.size(); ++i) sum += f.renderings[i].count;
        return sum;
    };
    std::stable_sort(all.begin(), all.end(), [&](const Finding& a, const Finding& b) {
        const auto oa = others(a), ob = others(b);
        if (oa != ob) return oa > ob;
        return a.count > b.count;
    });
    if (limit >= 0 && all.size() > static_cast<std::size_t>(limit)) all.resize(static_cast<std::size_t>(limit));
    return all;
}

std::vector<ConsistencyFinder::Finding> ConsistencyFinder::findings(const std::vector<const Sentence*>& sentences,
                                                                    const std::string& source,
                                                                    const std::string& target,
                                                                    const std::vector<GlossaryEntry>& glossary) const
{
    // Step 1: which stems the glossary settles for the target, and which entries leave it open.
    std::unordered_set<std::string> settled;
    std::unordered_map<std::string, std::string> open;
    for (const auto& entry : glossary) {
        const auto it = entry.translations.find(target);
        const bool isSettled = (it != entry.translations.end() && !text::trimBlanks(it->second).empty()) ||
                               entry.rule == "bleibt englisch" || entry.group == "Namen";
        for (const auto& form : GlossaryIndex::surfaceForms(entry.term)) {
            const std::string stem = sourceStem(consistencyLower(form), source);
            if (isSettled)
                settled.insert(stem);
            else
                open.emplace(stem, entry.term);
        }
    }

    // Step 2: the usable sentence pairs.
    std::vector<ConsistencyRow> rows;
    std::unordered_set<std::string> confirmed;
    std::unordered_map<std::string, Counter> surfaces;
    std::unordered_map<std::string, Counter> displays;
    const auto& stops = consistencyTargetStops();
    for (const Sentence* sentence : sentences) {
        const auto found = sentence->translations.find(target);
        if (found == sentence->translations.end()) continue;
        const std::string translation(text::trim(found->second));
        if (translation.empty()) continue;
        ConsistencyRow row;
        const auto sourceWords = words(sentence->text);
        for (std::size_t position = 0; position < sourceWords.size(); ++position) {
            const auto& word = sourceWords[position];
            if (consistencyLength(word) < 4) continue;
            const std::string lowered = consistencyLower(word);
            if (GlossarySuggester::isStopWord(lowered) || consistencyFillers().contains(lowered)) continue;
            const std::string stem = sourceStem(lowered, source);
            if (source == "de") {
                if (!consistencyStartsUpper(word)) continue;
                if (position != 0) confirmed.insert(stem);
            } else {
                confirmed.insert(stem);
            }
            row.source.insert(stem);
            ++surfaces[stem][word];
        }
        for (const auto& word : words(translation)) {
            if (consistencyLength(word) < 2) continue;
            std::string form = targetForm(word, target);
            if (!consistencyASCII(form)) form = text::nfc(form);
            if (consistencyLength(form) < 2 || stops.contains(form) || GlossarySuggester::isStopWord(form)) continue;
            row.target.insert(form);
            ++displays[form][consistencyDisplay(word)];
        }
        row.text = sentence->text;
        row.translation = translation;
        rows.push_back(std::move(row));
    }

    // Step 3.
    std::vector<Finding> out;
    if (static_cast<std::int64_t>(rows.size()) < 2 * minCount) return out;

    // Step 4: counts and associations.
    std::unordered_map<std::string, std::int64_t> sourceCount, targetCount;
    for (const auto& row : rows) {
        for (const auto& s : row.source) ++sourceCount[s];
        for (const auto& t : row.target) ++targetCount[t];
    }
    std::map<std::string, std::unordered_map<std::string, std::int64_t>> joint;
    for (const auto& row : rows)
        for (const auto& s : row.source) {
            if (sourceCount[s] < minCount) continue;
            auto& forms = joint[s];
            for (const auto& t : row.target)
                if (targetCount[t] >= 2) ++forms[t];
        }
    const auto association = [&](const std::string& stem, const std::string& form, std::int64_t c) {
        return 2.0 * static_cast<double>(c) / static_cast<double>(sourceCount[stem] + targetCount[form]);
    };
    std::unordered_map<std::string, double> best;
    for (const auto& [stem, forms] : joint)
        for (const auto& [form, c] : forms) {
            const double a = association(stem, form, c);
            auto [it, inserted] = best.emplace(form, a);
            if (!inserted) it->second = std::max(it->second, a);
        }

    // Step 5: one finding per stem.
    const double rowCount = static_cast<double>(rows.size());
    for (const auto& [stem, forms] : joint) {
        if (!confirmed.contains(stem) || settled.contains(stem)) continue;
        const std::int64_t n = sourceCount[stem];
        const double nd = static_cast<double>(n);
        std::vector<std::pair<std::string, std::int64_t>> candidates;
        for (const auto& [form, c] : forms) {
            const double share = static_cast<double>(c) / nd;
            const double lift = share / (static_cast<double>(targetCount[form]) / rowCount);
            const double a = association(stem, form, c);
            if (c >= 2 && share >= 0.15 && lift >= 4 && a >= 0.15 && best[form] - a <= 1e-9)
                candidates.emplace_back(form, c);
        }
        if (candidates.size() < 2) continue;
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second > b.second;
            return a.first > b.first;
        });
        std::vector<const ConsistencyRow*> stemRows;
        for (const auto& row : rows)
            if (row.source.contains(stem)) stemRows.push_back(&row);
        std::vector<std::pair<std::string, std::int64_t>> kept{candidates.front()};
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            const auto& [x, cx] = candidates[i];
            bool joins = true;
            for (const auto& [k, ck] : kept) {
                std::int64_t both = 0;
                for (const auto* row : stemRows)
                    if (row->target.contains(x) && row->target.contains(k)) ++both;
                if (similar(x, k) || static_cast<double>(both) > 0.25 * static_cast<double>(std::min(cx, ck))) {
                    joins = false;
                    break;
                }
            }
            if (joins) kept.push_back(candidates[i]);
        }
        if (kept.size() < 2) continue;
        std::int64_t covered = 0;
        for (const auto* row : stemRows)
            for (const auto& [k, _] : kept)
                if (row->target.contains(k)) {
                    ++covered;
                    break;
                }
        if (static_cast<double>(covered) < 0.5 * nd) continue;

        Finding finding;
        finding.term = consistencyMostFrequent(surfaces[stem]).value_or(stem);
        finding.stem = stem;
        finding.language = target;
        finding.count = n;
        const std::string probe(text::prefixGraphemes(finding.term, 4));
        for (std::size_t i = 0; i < kept.size() && i < 4; ++i) {
            const auto& [form, c] = kept[i];
            Rendering r;
            r.text = consistencyMostFrequent(displays[form]).value_or(form);
            r.count = c;
            for (const auto* row : stemRows)
                if (row->target.contains(form)) {
                    r.example = GlossarySuggester::snippet(row->text, probe);
                    r.exampleTranslation = std::string(text::prefixGraphemes(row->translation, 140));
                    break;
                }
            finding.renderings.push_back(std::move(r));
        }
        if (const auto it = open.find(stem); it != open.end()) finding.entry = it->second;
        out.push_back(std::move(finding));
    }
    return out;
}

} // namespace kelvane
