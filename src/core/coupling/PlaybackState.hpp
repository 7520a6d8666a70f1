#pragma once

// What the outside multitrack playback application (MultiTracks Playback) holds, as the
// sibling bridge application relays it: setlists with their running order, songs with
// arrangements, parts, tempo changes and cues, the current position and who sent it when.
// The sender is another program, so `parse` is tolerant and bounded: it reads numbers given as
// text and texts given as numbers, cuts texts, drops what it cannot read or what lies beyond
// the limits, and reports each correction as a German warning. The records' JSON form (the
// same keys) is the canonical one the hub stores in playback.json, serves and broadcasts.
//
// Plain values: safe to copy to and read from any thread.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct PlaybackStatus {
    struct SetlistEntry {
        std::string song;
        std::optional<std::string> arrangement;
        std::optional<std::string> musicalKey;
        std::optional<double> bpm;
        bool operator==(const SetlistEntry&) const = default;
    };
    struct Setlist {
        std::string id;
        std::string name;
        std::optional<std::string> datum;
        std::vector<SetlistEntry> entries;
        bool operator==(const Setlist&) const = default;
    };
    struct Part {
        std::string name;
        std::optional<std::string> brief;
        std::optional<double> startPacer;
        std::optional<double> lengthBars;
        std::optional<double> startSek;
        std::optional<double> durationSek;
        std::optional<std::string> group;
        bool operator==(const Part&) const = default;
    };
    struct Arrangement {
        std::string id;
        std::string name;
        std::vector<Part> parts;
        bool operator==(const Arrangement&) const = default;
    };
    struct TempoSwitch {
        std::optional<double> pacer;
        std::optional<double> sek;
        std::optional<double> bpm;
        std::optional<std::string> taktart;
        bool operator==(const TempoSwitch&) const = default;
    };
    struct PlaybackCue {
        std::string art = "midi";
        std::optional<double> pacer;
        std::optional<double> sek;
        std::optional<std::string> name;
        std::optional<std::string> cueType;
        std::optional<std::int64_t> channel;
        std::optional<std::int64_t> cueNumber;
        std::optional<std::int64_t> cueValue;
        std::optional<std::string> bus;
        std::optional<std::string> target;
        std::optional<std::string> arrangement;
        bool operator==(const PlaybackCue&) const = default;
    };
    struct Song {
        std::string id;
        std::string title;
        std::optional<std::string> artist;
        std::optional<std::string> musicalKey;
        std::optional<double> bpm;
        std::optional<std::string> taktart;
        std::optional<double> durationSek;
        std::vector<Arrangement> arrangements;
        std::vector<TempoSwitch> tempos;
        std::vector<PlaybackCue> cues;
        bool operator==(const Song&) const = default;
    };
    struct Current {
        std::optional<std::string> setlist;
        std::optional<std::string> song;
        std::optional<std::string> arrangement;
        std::optional<std::string> section;
        std::optional<double> pacer;
        std::optional<double> sek;
        std::optional<bool> running;
        std::optional<double> time;
        std::optional<double> bpm;
        bool operator==(const Current&) const = default;
    };

    class Error : public std::runtime_error {
    public:
        enum class Kind { noObject, leer };
        explicit Error(Kind art);
        Kind art() const noexcept { return art_; }

    private:
        Kind art_;
    };

    static constexpr std::size_t maxBody = 2097152;
    static constexpr std::size_t maxSetlists = 300;
    static constexpr std::size_t maxSongs = 3000;
    static constexpr std::size_t maxArrangements = 50;
    static constexpr std::size_t maxParts = 200;
    static constexpr std::size_t maxTempos = 500;
    static constexpr std::size_t maxCues = 2000;
    static constexpr std::size_t maxText = 200;

    std::string source = "multitracks-playback";
    std::optional<std::string> version;
    std::optional<std::string> device;
    std::optional<double> asOf;
    std::optional<std::int64_t> revision;
    std::optional<std::string> activeSetlist;
    std::vector<Setlist> setlists;
    std::vector<Song> songs;
    std::optional<Current> current;
    double received = 0;

    bool operator==(const PlaybackStatus&) const = default;

    struct ReadResult;
    // Throws Error when the body is no JSON object or holds neither list.
    static ReadResult parse(std::string_view body, double now);
    static Current parseCurrent(const JSON& object);

    // Value readers of the sender's JSON; none for what they cannot read.
    static std::optional<std::string> textValue(const JSON* value);
    static std::optional<double> numberValue(const JSON* value);
    static std::optional<double> timeValue(const JSON* value);
    static std::optional<std::string> taktartValue(const JSON* value);

    // The read-only views (PlaybackStateViews.cpp).
    struct RunningOrderStep {
        const Song* song = nullptr;
        const Arrangement* arrangement = nullptr;
        const SetlistEntry* entry = nullptr;
    };
    const Song* song(const std::optional<std::string>& id) const;
    const Setlist* activeSetlistObject() const;
    // Pointers into this state: valid while it lives unchanged.
    std::vector<RunningOrderStep> runningOrder() const;
    std::vector<std::string> contextRows(std::size_t maxSongs, bool withCurrent) const;
    JSON summaryJSON() const;
    // 120, 72.5, 12.3: a whole number plainly, any other with one decimal.
    static std::string numberText(double value);
};

struct PlaybackStatus::ReadResult {
    PlaybackStatus status;
    std::vector<std::string> warnings;
};

void to_json(JSON& j, const PlaybackStatus::SetlistEntry& v);
void from_json(const JSON& j, PlaybackStatus::SetlistEntry& v);
void to_json(JSON& j, const PlaybackStatus::Setlist& v);
void from_json(const JSON& j, PlaybackStatus::Setlist& v);
void to_json(JSON& j, const PlaybackStatus::Part& v);
void from_json(const JSON& j, PlaybackStatus::Part& v);
void to_json(JSON& j, const PlaybackStatus::Arrangement& v);
void from_json(const JSON& j, PlaybackStatus::Arrangement& v);
void to_json(JSON& j, const PlaybackStatus::TempoSwitch& v);
void from_json(const JSON& j, PlaybackStatus::TempoSwitch& v);
void to_json(JSON& j, const PlaybackStatus::PlaybackCue& v);
void from_json(const JSON& j, PlaybackStatus::PlaybackCue& v);
void to_json(JSON& j, const PlaybackStatus::Song& v);
void from_json(const JSON& j, PlaybackStatus::Song& v);
void to_json(JSON& j, const PlaybackStatus::Current& v);
void from_json(const JSON& j, PlaybackStatus::Current& v);
void to_json(JSON& j, const PlaybackStatus& v);
void from_json(const JSON& j, PlaybackStatus& v);

} // namespace kelvane
