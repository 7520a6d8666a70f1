/*
 * Turns a language code into a parsed bible and answers verse queries from it. Each verse query
 * goes through loadBible(), which tries the cache, then the folders in order, and records either
 * the bible with its details or the failure. The three caches share one mutex, and loading happens
 * under it. A missing or unreadable bible surfaces as null or an empty result. Bibles are handed
 * out as shared pointers to const, so one in use survives reset().
 */
#include "core/bible/BibleStore.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/Inflate.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view plainSuffix = ".json";
constexpr std::string_view compressedSuffix = ".json.deflate";

bool isFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Version-4 UUID, lower case: every name this program makes on disk is lower case.
std::string lowerCaseUUID()
{
    std::string hex = randomHexToken(16);
    // The 13th hex digit is the version and the 17th the variant, which must be 8, 9, a or b. A
    // "5" there has character code 53, 53 % 4 is 1, and "9" takes its place.
    hex[12] = '4';
    static constexpr char variant[] = "89ab";
    hex[16] = variant[static_cast<unsigned char>(hex[16]) % 4];
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::vector<fs::path> defaultDirectories()
{
    // The order is a rule: the operator's folder comes first and so wins, and locateBible()
    // reports any later folder as bundled.
    std::vector<fs::path> out{BibleStore::defaultDirectory()};
    if (auto bundled = BibleStore::bundledDirectory()) out.push_back(*bundled);
    return out;
}

} // namespace

BibleStore::BibleStore() : directories_(defaultDirectories()) {}

BibleStore::BibleStore(fs::path directory) : directories_{std::move(directory)} {}

BibleStore::BibleStore(std::vector<fs::path> directories) : directories_(std::move(directories))
{
    if (directories_.empty()) throw std::invalid_argument("BibleStore braucht mindestens einen Ordner");
}

// The bibles go straight into the cache. The folder is a fresh random name under the temp
// directory that nothing here creates, so file lookups find nothing. As no file backs these
// bibles, reset() removes them for good.
BibleStore::BibleStore(std::map<std::string, Bible> bibles)
    : directories_{fs::temp_directory_path() / ("kelvanelive-embedded-" + lowerCaseUUID())}
{
    for (auto& [code, bible] : bibles) loaded_.emplace(code, std::make_shared<const Bible>(std::move(bible)));
}

fs::path BibleStore::defaultDirectory() { return AppPaths::supportDirectory() / "bibles"; }

std::optional<fs::path> BibleStore::bundledDirectory()
{
    auto found = BundledResources::url("bibles");
    std::error_code ec;
    if (!found || !fs::is_directory(*found, ec)) return std::nullopt;
    return found;
}

// Two or three lower-case letters, then optional "-" parts of one to eight lower-case letters or
// digits: "uk" and "zh-hant" pass, "UK", "de_at" and "en-" fail. With neither dot nor slash
// allowed, the code names a file directly in the folder.
bool BibleStore::isFileLanguageCode(std::string_view code)
{
    auto lowerLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    auto alnum = [&](char c) { return lowerLetter(c) || (c >= '0' && c <= '9'); };
    std::size_t i = 0;
    while (i < code.size() && lowerLetter(code[i])) ++i;
    if (i < 2 || i > 3) return false;
    while (i < code.size()) {
        if (code[i] != '-') return false;
        std::size_t start = ++i;
        while (i < code.size() && alnum(code[i])) ++i;
        if (i - start < 1 || i - start > 8) return false;
    }
    return true;
}

// The folder outranks the format: uk.json.deflate in the first folder wins over uk.json in the
// second. Within one folder the plain file wins.
std::optional<BibleStore::Located> BibleStore::locateBible(std::string_view lang) const
{
    for (std::size_t i = 0; i < directories_.size(); ++i) {
        const fs::path plain = directories_[i] / (std::string(lang) + std::string(plainSuffix));
        if (isFile(plain)) return Located{plain, false, i > 0};
        const fs::path compressed = directories_[i] / (std::string(lang) + std::string(compressedSuffix));
        if (isFile(compressed)) return Located{compressed, true, i > 0};
    }
    return std::nullopt;
}

BibleInfo BibleStore::makeInfo(std::string_view language, const std::map<std::string, std::string>& meta,
                               std::optional<int> verses, bool bundled)
{
    auto field = [&](const char* key) {
        auto it = meta.find(key);
        return it == meta.end() ? std::string() : it->second;
    };
    return BibleInfo{std::string(language), field("translation"), field("license"), field("source"), verses, bundled};
}

BiblePtr BibleStore::loadBible(std::string_view lang)
{
    // Held through reading and parsing, so that two threads asking for the same language load it
    // once; requests for other languages wait meanwhile.
    std::lock_guard lock(mutex_);
    // The cache comes before the code check, since embedded bibles are stored under whatever key
    // the caller gave.
    if (auto it = loaded_.find(lang); it != loaded_.end()) return it->second;
    // A code that cannot name a bible file is simply absent; remembering it would let
    // arbitrary input grow the cache.
    if (!isFileLanguageCode(lang)) return nullptr;
    if (missing_.contains(lang)) return nullptr;

    bool bundled = false;
    auto parsed = [&]() -> std::optional<Parsed> {
        auto located = locateBible(lang);
        if (!located) return std::nullopt;
        bundled = located->bundled;
        std::optional<std::string> data;
        try {
            data = readFile(located->file);
        } catch (const FileError&) {
            return std::nullopt;
        }
        if (!data) return std::nullopt;
        if (located->compressed) {
            try {
                *data = inflateRaw(*data);
            } catch (const InflateError&) {
                return std::nullopt;
            }
        }
        return parseBible(*data);
    }();
    if (!parsed) {
        // Absent, unreadable and undecodable files are all remembered, so the disk is not searched
        // on each request; a file added later is seen only after reset().
        missing_.emplace(lang);
        return nullptr;
    }
    auto bible = std::make_shared<const Bible>(std::move(parsed->bible));
    loaded_.emplace(std::string(lang), bible);
    loadedMeta_.insert_or_assign(std::string(lang),
                                 makeInfo(lang, parsed->meta, static_cast<int>(bible->verseCount()), bundled));
    return bible;
}

// Goes by file names without opening anything, so a listed code may still fail to load. The set
// merges a language found in several folders and sorts the result.
std::vector<std::string> BibleStore::availableLanguages() const
{
    std::set<std::string> codes;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [code, bible] : loaded_) codes.insert(code);
    }
    for (const auto& folder : directories_) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        for (const auto& entry : it) {
            const std::string name = entry.path().filename().string();
            std::string_view n(name);
            if (n.ends_with(compressedSuffix))
                codes.emplace(n.substr(0, n.size() - compressedSuffix.size()));
            else if (n.ends_with(plainSuffix) && n != "index.json")
                codes.emplace(n.substr(0, n.size() - plainSuffix.size()));
        }
    }
    return {codes.begin(), codes.end()};
}

// Loads and parses the bible on first use, so true means it could be read, not just that a file
// exists.
bool BibleStore::hasLanguage(std::string_view lang) { return loadBible(lang) != nullptr; }

BiblePtr BibleStore::bibleFor(std::string_view lang) { return loadBible(lang); }

std::vector<BibleVerse> BibleStore::verses(const BibleReference& reference, std::string_view lang)
{
    std::vector<BibleVerse> out;
    // This pointer keeps the bible alive for the raw verse pointers below, even if another thread
    // calls reset() meanwhile.
    auto bible = loadBible(lang);
    if (!bible) return out;
    const BibleChapter* chapter = bible->chapter(reference.book, reference.chapter);
    if (!chapter) return out;
    std::vector<const BibleChapter::Verse*> found;
    if (auto range = reference.verses())
        found = chapter->versesIn(range->first, range->last);
    else
        found = chapter->numberedVerses();
    out.reserve(found.size());
    for (const auto* verse : found) {
        // Whole-chapter keys such as "016" or "+5" read as numbers beyond int; keep those
        // that a reference can carry.
        if (*verse->number < std::numeric_limits<int>::min() || *verse->number > std::numeric_limits<int>::max())
            continue;
        out.push_back(BibleVerse{BibleReference(reference.book, reference.chapter, static_cast<int>(*verse->number)),
                                 verse->text});
    }
    return out;
}

std::vector<std::string> BibleStore::lookup(const BibleReference& reference, std::string_view lang)
{
    std::vector<std::string> out;
    for (auto& verse : verses(reference, lang)) out.push_back(std::move(verse.text));
    return out;
}

// Takes the first verse only, which suits the single-verse references prepare() passes. A target
// without the verse gets no entry.
std::map<std::string, std::string> BibleStore::translations(const BibleReference& reference,
                                                            const std::vector<std::string>& targets)
{
    std::map<std::string, std::string> out;
    for (const auto& code : targets) {
        auto found = verses(reference, code);
        if (!found.empty()) out.emplace(code, std::move(found.front().text));
    }
    return out;
}

// The source bible decides which verses appear: "1. Korinther 13,4–7" gives one entry per verse
// found, each with its own translations. Only when it yields none does the fallback text come in,
// and then for a single verse alone.
std::vector<PreparedVerse> BibleStore::prepare(const BibleReference& reference, std::string_view sourceLang,
                                               const std::vector<std::string>& targets,
                                               const std::optional<std::string>& fallbackText)
{
    std::vector<PreparedVerse> out;
    auto source = verses(reference, sourceLang);
    if (!source.empty()) {
        for (auto& verse : source) {
            // Must run before the next line moves verse.reference away.
            auto translated = translations(verse.reference, targets);
            out.push_back(PreparedVerse{std::move(verse.reference), std::move(verse.text), std::move(translated)});
        }
        return out;
    }
    // The constructor folds an equal end, but a decoded reference may still carry one.
    const bool singleVerse =
        reference.verseStart && (!reference.verseEnd || *reference.verseEnd == *reference.verseStart);
    if (!fallbackText || !singleVerse) return out;
    BibleReference single(reference.book, reference.chapter, reference.verseStart);
    auto translated = translations(single, targets);
    out.push_back(PreparedVerse{std::move(single), *fallbackText, std::move(translated)});
    return out;
}

// The results are dropped; what stays is the filled cache, failed codes included.
void BibleStore::preload(const std::vector<std::string>& languages)
{
    for (const auto& code : languages) loadBible(code);
}

std::size_t BibleStore::missingCount() const
{
    std::lock_guard lock(mutex_);
    return missing_.size();
}

void BibleStore::reset()
{
    std::lock_guard lock(mutex_);
    loaded_.clear();
    loadedMeta_.clear();
    missing_.clear();
}

} // namespace kelvane
