#pragma once

// ProPresenter's replies read into records. Only the fields named here are read; everything
// else a reply holds is ignored. The typed readers throw ProPresenterError::badResponse for a
// reply that is no JSON, of the wrong shape, or that lacks a required key; the loosely shaped
// ones (timers, transport, stream lines) skip what they cannot use. Pure functions.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/propresenter/ProPresenterRecords.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ProPresenterDecoding {
    static ProPresenterVersion version(std::string_view body);
    // The playlist tree in depth-first pre-order; folders add only their children.
    static std::vector<ProPresenterPlaylist> playlists(std::string_view body);
    static std::vector<ProPresenterPlaylistEntry> playlistEntries(std::string_view body);
    static std::vector<ProPresenterLibrary> libraries(std::string_view body);
    static std::vector<ProPresenterPlaylistEntry> libraryItems(std::string_view body);
    // None when the reply names no presentation.
    static std::optional<ProPresenterPresentation> presentation(std::string_view body);
    static std::optional<ProPresenterSlideIndex> slideIndex(std::string_view body);
    static std::optional<ProPresenterActivePlaylist> activePlaylist(std::string_view body);
    static std::optional<ProPresenterActivePlaylist> focusedPlaylist(std::string_view body);

    // Seconds from a number or a text "h:m:s", "m:s" or "s" (decimal comma allowed, a sign in
    // front); none for anything else.
    static std::optional<double> seconds(const JSON* value);
    static std::optional<ProPresenterTimer> timer(const JSON& element);
    static std::vector<ProPresenterTimer> timers(std::string_view body);
    // Upper-cased timer UUID → counts down.
    static std::map<std::string, bool> timerKinds(std::string_view body);
    static std::optional<ProPresenterTransport> transport(std::string_view body);
    // Never fails on the content.
    static std::optional<double> transportTime(std::string_view body);

    // One object of the status stream, or none while the text read so far is no whole update.
    static std::optional<ProPresenterStatusUpdate> statusUpdate(std::string_view text);
    // The slide index reassembled from the chunked slide-index route: none while incomplete;
    // an update only when it names a presentation.
    struct StreamedIndex {
        std::optional<ProPresenterStatusUpdate> update;
    };
    static std::optional<StreamedIndex> streamedSlideIndex(std::string_view text);

    // "\r\n" and "\r" as "\n", line breaks trimmed at both ends; blanks stay.
    static std::string slideText(std::string_view raw);
};

} // namespace kelvane
