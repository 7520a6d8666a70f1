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
    enum class Art { vers, sprecher, announcement, lied };
    enum class Stufe {
        hunch,  // expected soon; the operator may prepare it
        sicher, // on now; the graphic should be on air
        over,   // over or withdrawn; the graphic goes off
    };
    // Which input produced this state.
    enum class Quelle {
        claude,
        stelle,
        zitat,
        stimme,
        teilwechsel,
        vorstellung,
        cueDirector,
        outline,
        leinwand,
        countdown,
        gesang,
    };

    // One candidate item; a cue lists them best first.
    struct Kandidat {
        // Running-order entry and a part of it.
        std::optional<std::string> id;
        std::optional<std::string> teil;
        // Passage text, also when no entry is known.
        std::optional<std::string> stelle;
        // Person's name or announcement title, also when no entry is known.
        std::optional<std::string> name;
        // Confidence 0 to 1. Read from JSON as it comes; only the constructor rounds and clamps.
        double sicherheit = 0;

        Kandidat() = default;
        // Rounds the confidence to two decimals and clamps it to 0 ... 1; NaN becomes 0.
        Kandidat(std::optional<std::string> id, std::optional<std::string> teil, std::optional<std::string> stelle,
                 std::optional<std::string> name, double sicherheit);

        // Whether both name the same item: equal ids (parts equal unless one has none), or,
        // without ids, equal keys (the passage, else the name).
        bool sameItem(const Kandidat& other) const;

        bool operator==(const Kandidat&) const = default;
    };

    // Given by the planner's cue counter; all states of one cue share it.
    std::int64_t id = 0;
    Art art = Art::vers;
    Stufe stufe = Stufe::hunch;
    std::vector<Kandidat> candidates;
    // German reason for the operator and the director ("Stelle genannt").
    std::string grund;
    // Latest committed sentence when this state was made.
    std::int64_t seq = 0;
    Quelle quelle = Quelle::claude;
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
    Cue(std::int64_t id, Art art, Stufe stufe, std::vector<Kandidat> candidates, std::string grund, std::int64_t seq,
        Quelle quelle, double t, std::optional<double> wasRead = std::nullopt);

    // The best candidate, if any.
    std::optional<Kandidat> top() const;

    bool operator==(const Cue&) const = default;
};

template <> struct json::EnumNames<Cue::Art> {
    static constexpr std::array<std::pair<Cue::Art, std::string_view>, 4> table{{
        {Cue::Art::vers, "vers"},
        {Cue::Art::sprecher, "sprecher"},
        {Cue::Art::announcement, "ansage"},
        {Cue::Art::lied, "lied"},
    }};
};

template <> struct json::EnumNames<Cue::Stufe> {
    static constexpr std::array<std::pair<Cue::Stufe, std::string_view>, 3> table{{
        {Cue::Stufe::hunch, "vorahnung"},
        {Cue::Stufe::sicher, "sicher"},
        {Cue::Stufe::over, "vorbei"},
    }};
};

template <> struct json::EnumNames<Cue::Quelle> {
    static constexpr std::array<std::pair<Cue::Quelle, std::string_view>, 11> table{{
        {Cue::Quelle::claude, "claude"},
        {Cue::Quelle::stelle, "stelle"},
        {Cue::Quelle::zitat, "zitat"},
        {Cue::Quelle::stimme, "stimme"},
        {Cue::Quelle::teilwechsel, "teilwechsel"},
        {Cue::Quelle::vorstellung, "vorstellung"},
        {Cue::Quelle::cueDirector, "regie"},
        {Cue::Quelle::outline, "gliederung"},
        {Cue::Quelle::leinwand, "leinwand"},
        {Cue::Quelle::countdown, "countdown"},
        {Cue::Quelle::gesang, "gesang"},
    }};
};

void to_json(JSON& j, const Cue::Kandidat& v);
void from_json(const JSON& j, Cue::Kandidat& v);
void to_json(JSON& j, const Cue& v);
void from_json(const JSON& j, Cue& v);

} // namespace kelvane
