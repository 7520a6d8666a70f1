#pragma once

// The church's own glossary, `glossary.json` in the data directory: one JSON array of
// entries, pretty-printed with sorted keys. Every change is made in memory first and then
// the whole list is written back atomically.
//
// A plain value without a lock: its owner (the live session) serialises every use.
// Terms compare as canonically equivalent text (NFC); they are stored as they came.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/GlossaryEntry.hpp"
#include "core/text/StandardGlossary.hpp"

namespace kelvane {

class GlossaryStore {
public:
    // Nothing is read; the list is empty.
    explicit GlossaryStore(std::filesystem::path url);

    // `glossary.json` in the support directory of the running edition.
    static std::filesystem::path defaultURL();

    const std::filesystem::path& url() const { return url_; }
    const std::vector<GlossaryEntry>& entries() const { return entries_; }

    // No file: the list becomes empty and is written (creating the folder). Otherwise the file
    // replaces the list; empty or blank data reads as an empty list and is not rewritten.
    // A file that cannot be read or decoded fails with that error and the list stays; that
    // file is copied aside ("glossary.json.unlesbar-<time>") before the next save replaces it.
    void load();
    // Writes the list. Fails with EncodeError, writing nothing, when the list cannot be encoded
    // (text that is not UTF-8); fails with StoreLimitError, writing nothing, when the file
    // would be longer than load() reads; fails with WriteError when the folder or file cannot be
    // written, leaving the old file in place. The changes below keep the old list when it fails.
    void save();
    // The list as written to the file; `[]` when it cannot be encoded.
    std::string exportJSON() const;
    // Replaces the whole list with a glossary file's content, then saves. A decoding failure
    // changes nothing.
    void importJSON(std::string_view data);
    // The normalised list replaces the whole list; saves.
    void replace(std::vector<GlossaryEntry> entries);
    // The entry, its term trimmed, takes the place of every entry with that term at the end of
    // the list; saves. A term that is empty after trimming throws std::invalid_argument.
    void upsert(GlossaryEntry entry);
    // Removes every entry with that term; saves, also when nothing was removed.
    void remove(std::string_view term);

    // A glossary file's entries, normalised. Empty data or data of only blanks, tabs and line
    // breaks gives no entries; ill-formed UTF-8 is read as U+FFFD. Throws DecodeError.
    static std::vector<GlossaryEntry> decodeEntries(std::string_view data);
    // Terms trimmed of white space; entries with an empty term dropped; of entries with the same
    // term, the first keeps its place and the last its content.
    static std::vector<GlossaryEntry> normalized(std::vector<GlossaryEntry> entries);
    // The text of the file. Throws EncodeError.
    static std::string encode(const std::vector<GlossaryEntry>& entries);

    // The standard glossary.
    using Replaced = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

    // load(), then the standard glossary merged in when its version is not the one recorded
    // in "glossary.standard-version" beside the file (or the user file did not exist yet).
    // Returns the number of entries gained. A user file that cannot be read fails before
    // anything is merged or written; a failed save leaves the version file alone, so the
    // merge runs again next time.
    int loadMergingStandard(const std::optional<StandardGlossary>& standard);
    // Standard terms the user lacks are appended, empty user fields and renderings filled, and
    // renderings that `replaced` lists as outdated updated; nothing the user wrote is lost.
    // Pure; the result is normalised.
    static std::vector<GlossaryEntry> merge(std::vector<GlossaryEntry> user, const std::vector<GlossaryEntry>& standard,
                                            const Replaced& replaced);
    std::filesystem::path standardVersionURL() const;

    // Recognizer hints and prompt text.
    // How many glossary strings are asked for as recognizer hints.
    static constexpr std::size_t contextualLimit = 80;
    // The most contextual strings a recognizer is given in all (the live session's cap).
    static constexpr std::size_t recognitionLimit = 100;
    // Groups in the order their terms become hints, after the entries always in the prompt.
    static const std::vector<std::string>& hintGroupOrder();
    // The surface forms of the entries, most important first, each lower-cased form once, at
    // most `limit`.
    static std::vector<std::string> contextualStrings(const std::vector<GlossaryEntry>& entries, std::size_t limit);
    std::vector<std::string> contextualStrings() const { return contextualStrings(entries_, contextualLimit); }
    // One line per entry: "term → de: …; en: …" (or "→ unverändert übernehmen"), the note in
    // parentheses.
    static std::string promptText(const std::vector<GlossaryEntry>& entries, const std::vector<std::string>& languages);
    std::string promptText(const std::vector<std::string>& languages) const { return promptText(entries_, languages); }

    // Where the unreadable file was copied before it was written over, once that happened.
    const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }
    // What loadMergingStandard() found amiss beside the glossary (the version file unreadable,
    // a folder in its place, bytes that are no text), one line each for the session's log.
    const std::vector<std::string>& loadNotes() const { return loadNotes_; }

private:
    // Reads the file into entries_ (none when it is absent) and says whether it existed;
    // an unreadable file is logged, marked for copying aside, and rethrown.
    bool readEntries();
    void copyAsideUnreadable();
    // save(); when it fails, `before` is the list again and the failure goes on.
    void saveOrRestore(std::vector<GlossaryEntry> before);
    void note(std::string line);

    std::filesystem::path url_;
    std::vector<GlossaryEntry> entries_;
    // The file at url_ failed to load and has not been copied aside yet.
    bool unreadableOnDisk_ = false;
    std::optional<std::filesystem::path> keptAside_;
    std::vector<std::string> loadNotes_;
};

} // namespace kelvane
