#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bible/BibleReference.hpp"
#include "core/records/SlideTextSource.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The slide on the screen, as the ProPresenter link reads it.
struct ScreenSlide {
    std::string presentationUUID;
    std::string presentation;
    // Position in the presentation, as ProPresenter counts it.
    std::int64_t index = 0;
    // Often a file name.
    std::string label;
    // "Verse 1", "Chorus", …
    std::string group;
    // Lines separated by line breaks.
    std::string text;
    SlideTextSource source = SlideTextSource::api;
    double confidence = 0;
    std::vector<BibleReference> references;
    // The slide belongs to a song.
    bool song = false;

    // The slide independent of the letter case of its presentation's UUID: "AB12-CD#3".
    std::string key() const;
    // The text as one line of at most `max` characters, lines joined by " · ".
    std::string kurztext(std::size_t max) const;

    // Whether a group name names a song part ("Verse 2", "Pre-Chorus", "Zwischenspiel").
    static bool isSongGroup(std::string_view group);
    // A song slide: its group is a song part, or the presentation's groups hold two
    // different song parts.
    static bool isSong(std::string_view group, const std::vector<std::string>& groupNames);

    bool operator==(const ScreenSlide&) const = default;
};

void to_json(JSON& j, const ScreenSlide& v);
// All ten keys required.
void from_json(const JSON& j, ScreenSlide& v);

} // namespace kelvane
