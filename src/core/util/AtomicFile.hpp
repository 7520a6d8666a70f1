#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvane {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A store's file that could not be written: its text names the file and says why in words
// ("glossary.json nicht gespeichert: Datenplatte voll"), for the operator's page as it is.
// Every route that changes a store lets it pass, so the answer says that the change is not on
// disk; the server turns it into a 500 with that text.
class WriteError : public FileError {
public:
    WriteError(const std::string& text, int code) : FileError(text), code_(code) {}
    // The errno of the failed step.
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A change refused before anything was written, because the store's file would grow past what
// its store reads at the next start (readStoreFile()): the text names the bound. A caller's
// request too large for the store, answered 400 with the text.
class StoreLimitError : public FileError {
public:
    using FileError::FileError;
};

// Why writing failed, in words: a full disk, a read-only folder, missing rights, a folder in
// the way; others with their number.
std::string writeFailureReason(int code);

// Replaces `path` with `contents` so that a reader sees either the old file or the
// whole new one, also after a power cut: temp file in the same folder, fsync,
// rename, fsync of the folder. Missing folders are created with `folderMode`. The temp file
// (".<name>.tmp-XXXXXX") is locked until it has its final name, so a writer that died can be
// told from one still writing. A file at `path` that cannot be opened for reading is never
// replaced (FileError): its loader could not tell what it holds.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t fileMode = 0644,
                         mode_t folderMode = 0755);

// As writeFileAtomically() fails, a WriteError, and is heard as it is (see AtomicFileNotices.hpp).
[[noreturn]] void failWrite(const std::filesystem::path& path, int code);
// Tells the listeners of `path`'s folder that a write there worked.
void noteWriteWorked(const std::filesystem::path& path);

// Whether a store can write in `folder`: a file of 64 KiB written and removed as
// writeFileAtomically() writes; the failure's text ("Datenordner nicht beschreibbar: Datenplatte voll"), heard as a
// store's, or none.
std::optional<std::string> dataFolderWriteFailure(const std::filesystem::path& folder);

// fsync of a folder, so that a rename into it outlives a power cut. Best effort: a folder that
// cannot be opened is left as it is.
void syncFolder(const std::filesystem::path& folder);

// Removes the temp files of writes to `path` that their writer left behind (a process killed
// while writing, or a power cut); those of writers still at work stay. Each store calls it
// when it opens its file. Never throws; the number removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& path);

// Whole file as bytes; nullopt when it does not exist; FileError when unreadable, also when a
// folder stands in its place.
std::optional<std::string> readFile(const std::filesystem::path& path);

// A store's file as readFile() reads it, up to what the store may hold: a longer file is not
// read but moved aside ("<name>.too-large-<time>", one warning line saying where) and counts
// as missing, so that the store starts empty, its next save loses nothing, and a start costs
// no more time and memory than the bounds of its stores. FileError as readFile(), also when a
// file too long cannot be moved (it is then not written over either).
std::optional<std::string> readStoreFile(const std::filesystem::path& path, std::size_t limit);
// The bounds: settings, states and small lists; what a person builds up over years (the
// glossary, the training); what is derived from the presentation library.
inline constexpr std::size_t storeFileLimit = std::size_t{4} << 20;
inline constexpr std::size_t largeStoreFileLimit = std::size_t{16} << 20;
inline constexpr std::size_t derivedStoreFileLimit = std::size_t{32} << 20;
// StoreLimitError when `bytes` for `path` would pass `limit`.
void checkStoreLimit(const std::filesystem::path& path, std::size_t bytes, std::size_t limit);
// "16 MiB", "300 KiB": a bound as the operator reads it.
std::string byteCountText(std::size_t bytes);

// Moves an unreadable file out of the way ("<name>.<tag>-<time>") so that nothing
// overwrites it; returns the new path.
std::filesystem::path keepAside(const std::filesystem::path& path, std::string_view tag);
// Copies the file under the same kind of name and leaves it in place, for a store that keeps
// reading it until its next write; returns the copy's path.
std::filesystem::path copyAside(const std::filesystem::path& path, std::string_view tag);

} // namespace kelvane
