#pragma once

// The slides of the day read before the service: per playlist its presentations with the
// text of every slide, where it came from, the Bible references on it, and the verses
// prepared for them. Stored in "propresenter-context.json": every key written, sorted,
// pretty-printed, slashes unescaped, "createdAt" as an ISO 8601 UTC time with whole seconds.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleReference.hpp"
#include "core/bible/PreparedVerse.hpp"
#include "core/propresenter/GlossarySuggestion.hpp"
#include "core/propresenter/ProPresenterRecords.hpp"
#include "core/propresenter/SlideOCRFunction.hpp"
#include "core/records/SlideTextSource.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class ProPresenterClient;

struct ContextSlide {
    std::int64_t index = 0;
    std::string text;
    SlideTextSource source = SlideTextSource::api;
    double confidence = 1.0;
    std::vector<BibleReference> references;

    // Not recognised from a picture, or recognised with reliableConfidence at least.
    bool isReliable() const;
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

    std::int64_t slideCount() const;
    bool operator==(const ContextPlaylist&) const = default;
};

struct SlideContext {
    // Recognised text counts as reliable from here on.
    static constexpr double reliableConfidence = 0.85;
    static constexpr std::int64_t ocrThumbnailQuality = 1000;
    // The screen slide's reading tries the second quality below this confidence.
    static constexpr double screenSecondAttemptBelow = 0.6;
    static constexpr std::int64_t screenSecondQuality = 400;

    // A slide's text from its thumbnail, with one retry after `retryDelay` when the first
    // reading fails or is blank (and the host sends a different picture). None when nothing
    // could be read; never fails.
    static boost::asio::awaitable<std::optional<SlideReading>> readThumbnail(const ProPresenterClient& client,
                                                                             std::string uuid, std::int64_t index,
                                                                             std::int64_t quality,
                                                                             std::chrono::duration<double> retryDelay,
                                                                             SlideOCRFunction ocr);
    struct ScreenReading {
        std::string text;
        double confidence = 0;
        // The quality-1000 picture the reading rests on.
        std::optional<std::string> image;
        bool operator==(const ScreenReading&) const = default;
    };
    // The screen slide: readThumbnail at quality 1000, then for a weak or missing reading one
    // try at quality 400, which wins only with a higher confidence.
    static boost::asio::awaitable<std::optional<ScreenReading>> readThumbnailScreen(
        const ProPresenterClient& client, std::string uuid, std::int64_t index,
        std::chrono::duration<double> retryDelay, SlideOCRFunction ocr);

    // Seconds since 1970; whole seconds survive the file.
    double createdAt = 0;
    std::vector<ContextPlaylist> playlists;
    std::vector<PreparedVerse> preparedVerses;

    // Slides of every presentation of every playlist.
    std::int64_t slideCount() const;
    // In playlist, presentation and slide order; a presentation of two playlists counts twice.
    std::vector<ContextSlide> allSlides() const;
    // The slides' references, one per passage (the earliest slide's wording).
    std::vector<BibleReference> references() const;

    // Creates the folder, writes the file atomically; throws.
    void save(const std::filesystem::path& file) const;
    static SlideContext load(const std::filesystem::path& file);

    // The slides for the translators' prompt: a Bible line, then each playlist's slide lines,
    // the active playlist first and marked; within `maxCharacters`, cuts marked with "…".
    std::string promptContext(const std::optional<std::string>& activePlaylist, std::int64_t maxCharacters) const;
    // The active presentation and its two neighbours in its playlist.
    std::string promptContextAround(std::string_view activePresentationUUID, std::int64_t activeLimit,
                                    std::int64_t neighborLimit) const;
    // One contextual string per distinct line of a reliable slide, up to 120 characters each.
    std::vector<std::string> recognitionHints() const;

    // Finds the personal, place and organisation names of a text (the system's name finder).
    using NameTagger = std::function<std::vector<std::string>(const std::string&)>;
    // The names on a slide text: lines in capitals and Bible references left out, the tagger's
    // names filtered by the stop list of church words.
    static std::vector<std::string> properNames(const std::string& text, const NameTagger& tagger);
    // The names on reliable slides that the glossary lacks, with the number of slides that carry them.
    std::vector<GlossarySuggestion> glossarySuggestions(const std::set<std::string>& existing,
                                                        const NameTagger& tagger) const;

    // The presentations of a library (or a playlist's entries) read into one context playlist,
    // at most `maxSlides` enabled slides and `maxOCR` recognitions; one request at a time.
    static boost::asio::awaitable<ContextPlaylist> importEntries(std::vector<ProPresenterPlaylistEntry> entries,
                                                                 std::string id, std::string name,
                                                                 ProPresenterClient client, SlideOCRFunction ocr,
                                                                 std::int64_t maxSlides, std::int64_t maxOCR,
                                                                 std::int64_t quality);
    static boost::asio::awaitable<ContextPlaylist> importFromLibrary(ProPresenterLibrary library,
                                                                     ProPresenterClient client, SlideOCRFunction ocr,
                                                                     std::int64_t maxSlides, std::int64_t maxOCR);
    static boost::asio::awaitable<ContextPlaylist> importFromPlaylist(ProPresenterPlaylist playlist,
                                                                      ProPresenterClient client, SlideOCRFunction ocr,
                                                                      std::int64_t maxSlides, std::int64_t maxOCR);
    // Every playlist of the host and, when asked, every library, each under its own budgets. A
    // playlist or library that cannot be read is left out, with a line to `log`; a list that
    // cannot be had fails it all.
    static boost::asio::awaitable<SlideContext> importAll(ProPresenterClient client, bool includeLibraries,
                                                          SlideOCRFunction ocr, std::int64_t maxSlides,
                                                          std::int64_t maxOCR,
                                                          std::function<void(const std::string&)> log = {});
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
