#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/ScreenMatch.hpp"
#include "core/records/ScreenSlide.hpp"
#include "core/records/SlideTextSource.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// What the audience sees on the screen, as the pages, the web API and the status show it.
struct ScreenState {
    std::string presentation;
    std::string presentationUUID;
    std::int64_t index = 0;
    std::string group;
    std::string kurztext;
    SlideTextSource source = SlideTextSource::api;
    double confidence = 0;
    std::vector<std::string> passages;
    bool song = false;
    std::optional<ScreenMatch> matched;
    // Wall-clock seconds since 1970.
    double t = 0;

    // The state of a slide, its match and the time: the text shortened to 120 characters,
    // the confidence to two decimals, the references as their display texts.
    static ScreenState make(const ScreenSlide& slide, std::optional<ScreenMatch> matched, double t);

    bool operator==(const ScreenState&) const = default;
};

void to_json(JSON& j, const ScreenState& v);
void from_json(const JSON& j, ScreenState& v);

} // namespace kelvane
