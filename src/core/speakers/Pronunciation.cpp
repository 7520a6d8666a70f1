/*
 * Cleans respelling lists, merges them and applies them to text with one cached pattern per word.
 * Loose JSON goes through sanitize, which is strict about characters and drops duplicates that
 * differ in case; the account's lists go through their own, looser cleaning in sanitized before
 * assign stores them. The stored table is shared by the whole process, so assign and all take the
 * same mutex, and all hands out a copy. apply knows nothing of that table and works on the list it
 * is given.
 */
#include "core/speakers/Pronunciation.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Accepts codes such as "de" or "pt-BR"; the language part must be lower case.
const text::Regex& languageCodePattern()
{
    static const text::Regex r("^[a-z]{2,3}(-[A-Za-z]{2,4})?$");
    return r;
}

// The first and last characters must be letters or digits, so "don't" passes while "etc." and
// words with spaces do not.
const text::Regex& writtenWordPattern()
{
    static const text::Regex r(R"(^[\p{L}\p{N}](?:[\p{L}\p{N}'’.-]*[\p{L}\p{N}])?$)");
    return r;
}

// Looser than the written word: spaces and commas may occur, and the text may end in punctuation.
const text::Regex& respellingPattern()
{
    static const text::Regex r(R"(^[\p{L}\p{N}][\p{L}\p{N}'’ .,-]*$)");
    return r;
}

// A pending space is written only once another character follows, so "a \t b" becomes "a b".
std::string collapsedSpaces(std::string_view s)
{
    std::string out;
    bool space = false;
    for (char c : text::trim(s)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

bool startsWithLetterOrDigit(std::string_view s)
{
    static const text::Regex r(R"(^[\p{L}\p{N}])");
    return r.contains(s);
}

std::mutex& accountMutex()
{
    static std::mutex m;
    return m;
}

// Returns a bare reference, so the caller must hold accountMutex for as long as it uses it.
std::map<std::string, Pronunciation::List>& accountLists()
{
    static std::map<std::string, Pronunciation::List> lists;
    return lists;
}

} // namespace

Pronunciation::List Pronunciation::sanitize(const JSON& raw)
{
    List out;
    if (!raw.is_object()) return out;
    std::set<std::string> taken;
    // nlohmann's objects iterate in ascending key order.
    for (const auto& [key, value] : raw.items()) {
        // Accepted entries are counted, so rejected ones do not use up the limit.
        if (out.size() >= static_cast<std::size_t>(maxEntries)) break;
        if (!value.is_string()) continue;
        const std::string word(text::trim(key));
        const std::string spoken = collapsedSpaces(value.get<std::string>());
        const auto wl = text::graphemeCount(word), sl = text::graphemeCount(spoken);
        if (wl < 1 || wl > static_cast<std::size_t>(maxWord) || sl < 1 || sl > static_cast<std::size_t>(maxSpoken))
            continue;
        if (!writtenWordPattern().matchesWhole(word) || !respellingPattern().matchesWhole(spoken)) continue;
        // Runs after the checks, so an invalid entry does not block a later valid one. Of "Anna"
        // and "anna" the first in key order, "Anna", stays.
        if (!taken.insert(text::lower(word)).second) continue;
        out[word] = spoken;
    }
    return out;
}

std::map<std::string, Pronunciation::List> Pronunciation::sanitizeByLanguage(const JSON& raw)
{
    std::map<std::string, List> out;
    if (!raw.is_object()) return out;
    for (const auto& [code, value] : raw.items()) {
        if (!languageCodePattern().matchesWhole(code) || !value.is_object()) continue;
        // A language whose list comes out empty is left out altogether.
        if (auto list = sanitize(value); !list.empty()) out[code] = std::move(list);
    }
    return out;
}

Pronunciation::List Pronunciation::merged(const List& base, const List& overriding)
{
    if (overriding.empty()) return base;
    std::set<std::string> words;
    // Base entries are compared by lower-cased word, because the map alone would keep "Nasa"
    // beside an overriding "NASA".
    for (const auto& [w, s] : overriding) words.insert(text::lower(w));
    List out;
    for (const auto& [w, s] : base)
        if (!words.contains(text::lower(w))) out[w] = s;
    for (const auto& [w, s] : overriding) out[w] = s;
    return out;
}

namespace {

// The compiled pattern of one written word, kept per thread: compiling a case-blind pattern
// costs far more than applying it, and the same few words come with every sentence.
const text::Regex& compiledWordPattern(const std::string& word)
{
    // Being per thread, the cache needs no lock. A returned reference lasts until a later call on
    // the same thread clears the map, so it must not be held across calls.
    thread_local std::unordered_map<std::string, std::unique_ptr<const text::Regex>> patterns;
    if (auto found = patterns.find(word); found != patterns.end()) return *found->second;
    if (patterns.size() >= 4096) patterns.clear();
    // The lookarounds consume nothing: "cat" matches in "cats" and leaves the s in place, but does
    // not match in "catalog" or "bobcat".
    auto made = std::make_unique<const text::Regex>(R"((?<![\p{L}\p{N}]))" + text::Regex::escape(word) +
                                                        R"((?=s?(?![\p{L}\p{N}])))",
                                                    text::Regex::Options{.caseInsensitive = true});
    return *patterns.emplace(word, std::move(made)).first->second;
}

} // namespace

std::string Pronunciation::apply(std::string_view input, const List& list)
{
    std::string result(input);
    if (list.empty()) return result;
    std::vector<std::pair<std::string, std::string>> entries(list.begin(), list.end());
    // Longer words go first, so "New York" is replaced before an entry for "York" can break it up.
    // Equal lengths keep the map's order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return text::graphemeCount(a.first) > text::graphemeCount(b.first);
    });
    for (const auto& [word, spoken] : entries) {
        // An empty word would give a pattern that matches between characters.
        if (word.empty() || spoken.empty()) continue;
        try {
            const text::Regex& pattern = compiledWordPattern(word);
            // clang 14 (the fuzz build) cannot capture a structured binding.
            const std::string& replacement = spoken;
            // The assignment happens only after replaceAll returns, so an exception keeps the text
            // from the earlier passes.
            result =
                pattern.replaceAll(result, [&](const text::Regex::Match&, std::string_view) { return replacement; });
        } catch (const std::exception&) {
            // A word the pattern cannot take is left as written.
        }
    }
    return result;
}

// Unlike sanitize, this keeps words that differ only in case, allows spaces and other characters
// inside a word, and drops respellings that equal the word apart from case.
std::map<std::string, Pronunciation::List> AccountPronunciation::sanitized(
    const std::map<std::string, Pronunciation::List>& lists)
{
    std::map<std::string, Pronunciation::List> out;
    for (const auto& [code, words] : lists) {
        if (!languageCodePattern().matchesWhole(code)) continue;
        Pronunciation::List cleaned;
        for (const auto& [rawWord, rawSpoken] : words) {
            if (cleaned.size() >= static_cast<std::size_t>(maxPerLanguage)) break;
            const std::string word(text::trim(rawWord));
            const std::string spoken = collapsedSpaces(rawSpoken);
            const auto wl = text::graphemeCount(word), sl = text::graphemeCount(spoken);
            if (wl < 1 || wl > static_cast<std::size_t>(maxText) || sl < 1 || sl > static_cast<std::size_t>(maxText))
                continue;
            if (text::foldCase(word) == text::foldCase(spoken)) continue;
            if (!startsWithLetterOrDigit(word)) continue;
            // Two raw words that become equal by trimming share one key, and the later one wins.
            cleaned[word] = spoken;
        }
        if (!cleaned.empty()) out[code] = std::move(cleaned);
    }
    return out;
}

void AccountPronunciation::assign(const std::map<std::string, Pronunciation::List>& lists)
{
    // Cleaning runs before the lock is taken, so readers wait only while the table is swapped.
    auto cleaned = sanitized(lists);
    std::lock_guard lock(accountMutex());
    accountLists() = std::move(cleaned);
}

std::map<std::string, Pronunciation::List> AccountPronunciation::all()
{
    std::lock_guard lock(accountMutex());
    // The copy is made before the lock is released, so a later assign does not touch what the
    // caller holds.
    return accountLists();
}

} // namespace kelvane
