#pragma once

// The slides of the day read before the service: per playlist its presentations with the
// text of every slide, where it came from, the Bible references on it, and the verses
// prepared for them. Stored in "propresenter-context.json": every key written, sorted,
// pretty-printed, slashes unescaped, "createdAt" as an ISO 8601 UTC time with whole seconds.

#include <cstdint>
#include <string>
#include <vector>

#include "core/bible/BibleReference.hpp"
#include "core/bible/PreparedVerse.hpp"
#include "core/propresenter/SlideTextSource.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

struct ContextSlide {
    std::int64_t index = 0;
    std::string text;
    SlideTextSource source = SlideTextSource::api;
    double confidence = 1.0;
    std::vector<BibleReference> references;
    bool operator==(const ContextSlide&) const = default;
};

struct ContextPresentation {
    std::string uuid;
    std::string name;
    std::vector<ContextSlide> slides;
    bool operator==(const ContextPresentation&) const = default;
};

struct ContextPlaylist {
    std::string id;
    std::string name;
    std::vector<ContextPresentation> presentations;
    bool operator==(const ContextPlaylist&) const = default;
};

struct SlideContext {
    // Seconds since 1970; whole seconds survive the file.
    double createdAt = 0;
    std::vector<ContextPlaylist> playlists;
    std::vector<PreparedVerse> preparedVerses;

    // Slides of every presentation of every playlist.
    std::int64_t slideCount() const;
    // The file's text.
    std::string fileText() const;
    // Throws DecodeError on text that is no slide context.
    static SlideContext fromFileText(std::string_view text);

    bool operator==(const SlideContext&) const = default;
};

void to_json(JSON& j, const ContextSlide& v);
void from_json(const JSON& j, ContextSlide& v);
void to_json(JSON& j, const ContextPresentation& v);
void from_json(const JSON& j, ContextPresentation& v);
void to_json(JSON& j, const ContextPlaylist& v);
void from_json(const JSON& j, ContextPlaylist& v);
void to_json(JSON& j, const SlideContext& v);
void from_json(const JSON& j, SlideContext& v);

} // namespace kelvane
