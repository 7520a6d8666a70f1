#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kelvane {

// The phrases with which a speaker announces that he reads now, folded (no umlauts, "ss").
struct ReadingAnnouncements {
    static constexpr std::array<std::string_view, 31> read{
        "lesen wir",         "wir lesen",  "lass uns das",  "lasst uns das",   "lass uns kurz",
        "lese euch",         "lese dir",   "lese ich",      "vorlesen",        "steht geschrieben",
        "da steht",          "dort steht", "es heisst",     "heisst es",       "die bibel sagt",
        "bibel sagt",        "jesus sagt", "jesus spricht", "jesus sprach",    "er sagt folgendes",
        "sagt er folgendes", "folgendes",  "legt das aus",  "legt es aus",     "erklart das",
        "zeige euch",        "zeig euch",  "zeige dir",     "paulus schreibt", "schreibt er",
        "einsteigen"};

    // Whether the last `tail` words of the text announce a reading: a phrase (also inside a
    // longer word) or "vers"/"verse" followed by a number.
    static bool readsSame(std::string_view text, std::size_t tail);

    ReadingAnnouncements() = delete;
};

} // namespace kelvane
