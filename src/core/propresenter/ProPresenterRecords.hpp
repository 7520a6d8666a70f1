#pragma once

// What a ProPresenter host reports, as plain values. The JSON keys of the encoded records are
// an external interface: the web server answers with them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/ProPresenterStatus.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct ProPresenterEndpoint {
    // As typed; may carry blanks around it.
    std::string host;
    std::int64_t port = ProPresenterStatus::standardPort;

    // "http://host:port" with the host trimmed; none for a blank host or a port outside
    // 1…65535, or a host that makes no URL.
    std::optional<std::string> baseURL() const;

    bool operator==(const ProPresenterEndpoint&) const = default;
};

// Under ProPresenter's own snake-case keys.
struct ProPresenterVersion {
    std::optional<std::string> name;
    std::optional<std::string> platform;
    std::optional<std::string> osVersion;
    std::optional<std::string> hostDescription;
    std::optional<std::string> apiVersion;
    bool operator==(const ProPresenterVersion&) const = default;
};

struct ProPresenterPlaylist {
    std::string id;
    std::string name;
    bool operator==(const ProPresenterPlaylist&) const = default;
};

struct ProPresenterLibrary {
    std::string id;
    std::string name;
    bool operator==(const ProPresenterLibrary&) const = default;
};

// A presentation listed in a playlist or a library.
struct ProPresenterPlaylistEntry {
    std::string presentationUUID;
    std::string name;
    bool operator==(const ProPresenterPlaylistEntry&) const = default;
};

struct ProPresenterSlide {
    // Counted from 0 across all groups of the presentation.
    std::int64_t index = 0;
    std::string label;
    // Line feeds only, none at either end.
    std::string text;
    bool enabled = true;
    std::string groupName;
    bool operator==(const ProPresenterSlide&) const = default;
};

struct ProPresenterPresentation {
    std::string uuid;
    std::string name;
    std::vector<ProPresenterSlide> slides;
    bool operator==(const ProPresenterPresentation&) const = default;
};

struct ProPresenterSlideIndex {
    std::int64_t index = 0;
    std::string presentationUUID;
    bool operator==(const ProPresenterSlideIndex&) const = default;
};

// The live playlist, or failing that the focused one (which never names an item).
struct ProPresenterActivePlaylist {
    std::string uuid;
    std::string name;
    std::optional<std::string> itemName;
    bool operator==(const ProPresenterActivePlaylist&) const = default;
};

struct ProPresenterTimer {
    std::string uuid;
    std::string name;
    std::optional<double> seconds;
    // The host's word, unchanged.
    std::string state;
    // Left empty by the timer list; the kinds are read on their own route.
    std::optional<bool> countdown;

    // "running" or "overrunning", in any letter case.
    bool running() const;
    bool operator==(const ProPresenterTimer&) const = default;
};

struct ProPresenterTransport {
    std::string name;
    std::optional<double> duration;
    bool audioOnly = false;
    bool operator==(const ProPresenterTransport&) const = default;
};

// One update of the status stream: the endpoint as the host names it and its payload.
struct ProPresenterStatusUpdate {
    std::string url;
    std::optional<std::string> data;
    bool operator==(const ProPresenterStatusUpdate&) const = default;
};

void to_json(JSON& j, const ProPresenterEndpoint& v);
void from_json(const JSON& j, ProPresenterEndpoint& v);
void to_json(JSON& j, const ProPresenterVersion& v);
void from_json(const JSON& j, ProPresenterVersion& v);
void to_json(JSON& j, const ProPresenterPlaylist& v);
void from_json(const JSON& j, ProPresenterPlaylist& v);
void to_json(JSON& j, const ProPresenterLibrary& v);
void from_json(const JSON& j, ProPresenterLibrary& v);
void to_json(JSON& j, const ProPresenterPlaylistEntry& v);
void from_json(const JSON& j, ProPresenterPlaylistEntry& v);
void to_json(JSON& j, const ProPresenterSlide& v);
void from_json(const JSON& j, ProPresenterSlide& v);
void to_json(JSON& j, const ProPresenterPresentation& v);
void from_json(const JSON& j, ProPresenterPresentation& v);
void to_json(JSON& j, const ProPresenterSlideIndex& v);
void from_json(const JSON& j, ProPresenterSlideIndex& v);
void to_json(JSON& j, const ProPresenterActivePlaylist& v);
void from_json(const JSON& j, ProPresenterActivePlaylist& v);

} // namespace kelvane
