#pragma once

// The read side of the session recordings: lists the session folders of the recordings folder,
// describes each one, reads a transcript back, tells a session's start and finds its
// subtitle files. Holds nothing but the folder and reads the disk anew on every call, so a
// session still being written shows its state of that moment.
//
// Nothing here fails: a missing, damaged, oversized or linked file gives the empty answer,
// so a half-written folder never breaks a listing. Entries that are symbolic links are never
// followed, and no caller's id or language code reaches a path unchecked. Safe from any
// thread; it blocks on the disk, so the server calls it from its blocking pool.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Sentence.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct RecordingArchive {
    struct Entry {
        std::string id;
        // Local time of the folder name, seconds since 1970.
        std::optional<double> date;
        std::int64_t sentenceCount = 0;
        std::optional<double> audioSeconds;
        std::vector<std::string> languages;
        bool hasAudio = false;
        bool finished = false;
        // Language codes of the subtitle files present, ascending.
        std::vector<std::string> vtt;

        // "id", "sentences", "languages", "audio", "finished", "vtt"; "date" (ISO, UTC) and
        // "t" when the name has a date; "audioSeconds" to one decimal when known.
        JSON json() const;
        bool operator==(const Entry&) const = default;
    };

    std::filesystem::path folder;

    // Longest files read; a longer one counts as unreadable.
    static constexpr std::size_t transcriptLimit = 64u << 20;
    static constexpr std::size_t sessionLogLimit = 1u << 20;

    // Newest first, at most `limit` (a negative limit counts as 0).
    std::vector<Entry> entries(std::int64_t limit) const;
    // The same without the session `except`: the running service's, whose sentences a caller
    // takes from the session itself, so that none of them counts twice.
    std::vector<Entry> entries(std::int64_t limit, const std::optional<std::string>& except) const;
    // One session; the id must be safe (the listing yields only safe ones, the routes check
    // with exists() first).
    Entry entry(const std::string& id) const;
    bool exists(std::string_view session) const;
    // Ascending by seq; empty when the id is unsafe or the file missing or unreadable.
    std::vector<Sentence> transcript(std::string_view session) const;
    // "startedAt" of session.json, else the date of the folder name.
    std::optional<double> startedAt(std::string_view session) const;
    std::optional<std::filesystem::path> subtitleFile(std::string_view session, std::string_view language) const;

    // The folder name's date; any decimal counter after a hyphen is accepted.
    static std::optional<double> date(std::string_view directoryName);
};

} // namespace kelvane
