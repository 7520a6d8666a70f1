#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One state of a lower-third suggestion for the livestream. A cue is never changed once
// emitted: each change is a new value with the same id. Its JSON is the shared cue format
// (cues.jsonl of recordings, pages, API).
struct Cue {
    // What the lower third shows.
    enum class Kind { verse, speaker, announcement, song };
    enum class Level {
        hunch, // expected soon; the operator may prepare it
        sure,  // on now; the graphic should be on air
        over,  // over or withdrawn; the graphic goes off
    };
    // Which input produced this state.
    enum class Source {
        claude,
        passage,
        quote,
        speakerVoice,
        teilwechsel,
        introduction,
        cueDirector,
        outline,
        screen,
        countdown,
        singing,
    };

    // One candidate item; a cue lists them best first.
    struct Candidate {
        // Running-order entry and a part of it.
        std::optional<std::string> id;
        std::optional<std::string> partID;
        // Passage text, also when no entry is known.
        std::optional<std::string> passage;
        // Person's name or announcement title, also when no entry is known.
        std::optional<std::string> name;
        // Confidence 0 to 1. Read from JSON as it comes; only the constructor rounds and clamps.
        double confidence = 0;

        Candidate() = default;
        // Rounds the confidence to two decimals and clamps it to 0 ... 1; NaN becomes 0.
        Candidate(std::optional<std::string> id, std::optional<std::string> partID, std::optional<std::string> passage,
                  std::optional<std::string> name, double confidence);

        // Whether both name the same item: equal ids (parts equal unless one has none), or,
        // without ids, equal keys (the passage, else the name).
        bool sameItem(const Candidate& other) const;

        bool operator==(const Candidate&) const = default;
    };

    // Given by the planner's cue counter; all states of one cue share it.
    std::int64_t id = 0;
    Kind art = Kind::verse;
    Level level = Level::hunch;
    std::vector<Candidate> candidates;
    // German reason for the operator and the director ("Stelle genannt").
    std::string reason;
    // Latest committed sentence when this state was made.
    std::int64_t seq = 0;
    Source source = Source::claude;
    // Seconds since 1970 from the coordinator's clock.
    double t = 0;
    // Share of the passage read aloud so far, 0 ... 1.
    std::optional<double> wasRead;
    // Director timing: "jetzt", "bei_beginn_lesen", "in_s" or "warten"; inS for "in_s".
    std::optional<std::string> when;
    std::optional<double> inS;
    // Director fade-out: "jetzt", "in_s" or "nach_lesen"; hideIn for "in_s".
    std::optional<std::string> hide;
    std::optional<double> hideIn;

    Cue() = default;
    Cue(std::int64_t id, Kind art, Level level, std::vector<Candidate> candidates, std::string reason, std::int64_t seq,
        Source source, double t, std::optional<double> wasRead = std::nullopt);

    // The best candidate, if any.
    std::optional<Candidate> top() const;

    bool operator==(const Cue&) const = default;
};

template <> struct json::EnumNames<Cue::Kind> {
    static constexpr std::array<std::pair<Cue::Kind, std::string_view>, 4> table{{
        {Cue::Kind::verse, "vers"},
        {Cue::Kind::speaker, "sprecher"},
        {Cue::Kind::announcement, "ansage"},
        {Cue::Kind::song, "lied"},
    }};
};

template <> struct json::EnumNames<Cue::Level> {
    static constexpr std::array<std::pair<Cue::Level, std::string_view>, 3> table{{
        {Cue::Level::hunch, "vorahnung"},
        {Cue::Level::sure, "sicher"},
        {Cue::Level::over, "vorbei"},
    }};
};

template <> struct json::EnumNames<Cue::Source> {
    static constexpr std::array<std::pair<Cue::Source, std::string_view>, 11> table{{
        {Cue::Source::claude, "claude"},
        {Cue::Source::passage, "stelle"},
        {Cue::Source::quote, "zitat"},
        {Cue::Source::speakerVoice, "stimme"},
        {Cue::Source::teilwechsel, "teilwechsel"},
        {Cue::Source::introduction, "vorstellung"},
        {Cue::Source::cueDirector, "regie"},
        {Cue::Source::outline, "gliederung"},
        {Cue::Source::screen, "leinwand"},
        {Cue::Source::countdown, "countdown"},
        {Cue::Source::singing, "gesang"},
    }};
};

void to_json(JSON& j, const Cue::Candidate& v);
void from_json(const JSON& j, Cue::Candidate& v);
void to_json(JSON& j, const Cue& v);
void from_json(const JSON& j, Cue& v);

} // namespace kelvane
