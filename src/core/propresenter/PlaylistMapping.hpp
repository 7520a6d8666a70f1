#pragma once

// Which part of the service (and which speaker) a playlist item or playlist stands for, as
// the operator maps them; kept in "propresenter-mapping.json".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Scene.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct PlaylistMappingEntry {
    std::string name;
    std::optional<Scene> scene;
    // Handed on unchanged.
    std::optional<std::string> speakerID;
    bool operator==(const PlaylistMappingEntry&) const = default;
};

struct PlaylistMapping {
    std::vector<PlaylistMappingEntry> entries;

    // Trimmed and lower-cased; nothing else is folded.
    static std::string key(std::string_view name);
    // The first entry with the name's key; none for an empty key.
    std::optional<PlaylistMappingEntry> entry(std::string_view name) const;
    // Drops every entry of the new one's key, then appends it, unless it maps to nothing.
    void set(PlaylistMappingEntry entry);
    void remove(std::string_view name);

    bool operator==(const PlaylistMapping&) const = default;
};

class PlaylistMappingStore {
public:
    explicit PlaylistMappingStore(std::filesystem::path url) : url_(std::move(url)) {}

    // No file: no entries. A file that cannot be read or decoded throws and leaves the mapping
    // as it was; one that cannot be decoded is first moved aside
    // ("propresenter-mapping.json.defekt-<time>"), so that no import writes over it.
    void load();
    // Replaces the mapping with the decoded data and writes the file; bad data throws and
    // changes neither.
    void importJSON(std::string_view data);
    // Normalised through set() (empty names dropped, one entry per key), kept, then saved; a
    // failed save throws with the new mapping already in memory.
    void replace(const PlaylistMapping& mapping);
    void save() const;
    std::string exportJSON() const;

    const PlaylistMapping& mapping() const { return mapping_; }
    const std::filesystem::path& url() const { return url_; }

    // An empty text, an array of entries, or an object with "entries".
    static PlaylistMapping decode(std::string_view data);

private:
    std::filesystem::path url_;
    PlaylistMapping mapping_;
};

void to_json(JSON& j, const PlaylistMappingEntry& v);
void from_json(const JSON& j, PlaylistMappingEntry& v);
void to_json(JSON& j, const PlaylistMapping& v);

} // namespace kelvane
