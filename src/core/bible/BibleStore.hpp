#pragma once

// The Bible texts of several languages, one file per language ("de.json", or the same text
// as a raw DEFLATE stream in "de.json.deflate"), searched in a list of folders: the
// operator's imported bibles first, then those shipped with the program. A language is
// loaded whole on first use and kept.
//
// Shared by reference between the live session, the ProPresenter service, the running-order
// checks and the web server, so every operation may be called from any thread:
// `mutex_` guards loaded_, loadedMeta_ and missing_; the folders never change. Loading holds
// the lock from the cache check to the cache update, so a language is parsed at most once.
// A loaded Bible is immutable and read without the lock.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bible/Bible.hpp"
#include "core/bible/BibleImportError.hpp"
#include "core/bible/BibleInfo.hpp"
#include "core/bible/BibleReference.hpp"
#include "core/bible/BibleVerse.hpp"
#include "core/bible/PreparedVerse.hpp"
#include "core/bible/VerseMatch.hpp"

namespace kelvane {

class BibleStore;
using BibleStorePtr = std::shared_ptr<BibleStore>;

class BibleStore final {
public:
    // Verse entries an imported bible must hold at least.
    static constexpr std::size_t minimumImportVerses = 7000;
    static constexpr double matchThreshold = 0.85;
    // Normalized words a sentence needs before it is compared with verses.
    static constexpr std::size_t minimumWords = 6;
    // Seconds between the previous sentence's end and this one's start for a joined attempt.
    static constexpr double joinWindow = 1.5;

    // "bibles" in the support folder, then the shipped "bibles" folder when there is one.
    BibleStore();
    explicit BibleStore(std::filesystem::path directory);
    // Must not be empty; the first folder takes imports.
    explicit BibleStore(std::vector<std::filesystem::path> directories);
    // Bibles given in memory; imports go to a fresh folder in the temporary directory that is
    // created only by an import.
    explicit BibleStore(std::map<std::string, Bible> bibles);

    BibleStore(const BibleStore&) = delete;
    BibleStore& operator=(const BibleStore&) = delete;

    static std::filesystem::path defaultDirectory();
    static std::optional<std::filesystem::path> bundledDirectory();

    const std::filesystem::path& directory() const { return directories_.front(); }
    const std::vector<std::filesystem::path>& directories() const { return directories_; }

    // Whether a code may name a file: `[a-z]{2,3}(-[a-z0-9]{1,8})*`. Codes from outside that
    // do not qualify are never looked for on disk.
    static bool isFileLanguageCode(std::string_view code);

    // Codes with a file in any folder or a bible in memory, ascending.
    std::vector<std::string> availableLanguages() const;
    bool hasLanguage(std::string_view lang);
    // The language's whole verse table, loaded on first use; nothing when there is none or it
    // cannot be read (the language is then remembered as missing).
    BiblePtr bibleFor(std::string_view lang);
    // The verses of the passage that the language's bible holds, each with its own
    // single-verse reference; a whole chapter in numeric order. A range whose end lies before
    // its start gives nothing.
    std::vector<BibleVerse> verses(const BibleReference& reference, std::string_view lang);
    std::vector<std::string> lookup(const BibleReference& reference, std::string_view lang);
    // Language → text of the passage's first verse, for each target whose bible holds it.
    std::map<std::string, std::string> translations(const BibleReference& reference,
                                                    const std::vector<std::string>& targets);
    // One prepared verse per verse of the passage in the source bible; when it has none, the
    // fallback text for a single-verse reference.
    std::vector<PreparedVerse> prepare(const BibleReference& reference, std::string_view sourceLang,
                                       const std::vector<std::string>& targets,
                                       const std::optional<std::string>& fallbackText = std::nullopt);
    void preload(const std::vector<std::string>& languages);
    void reset();
    // Languages remembered as failed to load.
    std::size_t missingCount() const;

    // Checks and stores an uploaded bible (plain JSON, at most 64 MiB) as "<code>.json" in the
    // first folder. Throws BibleImportError, or FileError when the folder or file cannot be
    // written; a refused import changes nothing.
    BibleInfo importBible(std::string_view language, std::string_view data);
    // One description per available language, without loading any bible.
    std::vector<BibleInfo> installed();

    // Verse matching (stateless)
    struct Previous {
        std::string text;
        // Seconds from the previous sentence's end to this one's start.
        double gap = 0;
    };
    struct JoinedMatch {
        VerseMatch match;
        // The match needed the previous sentence in front of this one.
        bool joined = false;
    };
    // Lower-cased runs of letters, marks and decimal digits; a leading verse number dropped.
    static std::vector<std::string> normalizedWords(std::string_view text);
    static double jaccard(const std::vector<std::string>& a, const std::vector<std::string>& b);
    static double levenshteinSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b);
    static std::size_t levenshteinDistance(const std::vector<std::string>& a, const std::vector<std::string>& b);
    static std::optional<VerseMatch> match(std::string_view sentence, const std::vector<PreparedVerse>& verses,
                                           double threshold);
    static std::optional<JoinedMatch> match(std::string_view sentence, const std::optional<Previous>& previous,
                                            const std::vector<PreparedVerse>& verses, double threshold);

    // File handling, for the import and for tests.
    struct Parsed {
        Bible bible;
        std::map<std::string, std::string> meta;
    };
    // Strict JSON whose top level is an object; malformed chapters and non-object books
    // dropped. Nothing when the bytes are no such JSON.
    static std::optional<Parsed> parseBible(std::string_view data);

private:
    struct Located {
        std::filesystem::path file;
        bool compressed = false;
        bool bundled = false;
    };
    std::optional<Located> locateBible(std::string_view lang) const;
    BiblePtr loadBible(std::string_view lang);
    static BibleInfo makeInfo(std::string_view language, const std::map<std::string, std::string>& meta,
                              std::optional<int> verses, bool bundled);
    static std::map<std::string, std::string> readHeadMeta(const std::filesystem::path& file);

    const std::vector<std::filesystem::path> directories_;

    mutable std::mutex mutex_;
    std::map<std::string, BiblePtr, std::less<>> loaded_;
    std::map<std::string, BibleInfo, std::less<>> loadedMeta_;
    std::set<std::string, std::less<>> missing_;
};

} // namespace kelvane
