#include "core/propresenter/PlaylistMapping.hpp"

#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"

namespace kelvane {

std::string PlaylistMapping::key(std::string_view name) { return text::lower(text::trim(name)); }

std::optional<PlaylistMappingEntry> PlaylistMapping::entry(std::string_view name) const
{
    const std::string wanted = key(name);
    if (wanted.empty()) return std::nullopt;
    for (const auto& e : entries)
        if (key(e.name) == wanted) return e;
    return std::nullopt;
}

PlaylistMapping PlaylistMappingStore::decode(std::string_view data)
{
    PlaylistMapping mapping;
    if (text::trim(data).empty()) return mapping;
    const Json parsed = json::parse(data);
    if (parsed.is_array()) {
        mapping.entries = json::decode<std::vector<PlaylistMappingEntry>>(parsed);
        return mapping;
    }
    mapping.entries = json::require<std::vector<PlaylistMappingEntry>>(parsed, "entries");
    return mapping;
}

void PlaylistMappingStore::load()
{
    auto bytes = readFile(url_);
    if (!bytes) {
        mapping_ = {};
        return;
    }
    mapping_ = decode(*bytes);
}

void PlaylistMappingStore::importJSON(std::string_view data)
{
    PlaylistMapping next = decode(data);
    PlaylistMappingStore copy(url_);
    copy.mapping_ = std::move(next);
    copy.save();
    mapping_ = std::move(copy.mapping_);
}

std::string PlaylistMappingStore::exportJSON() const
{
    try {
        return json::dumpPretty(json::encode(mapping_));
    } catch (const std::exception&) {
        return R"({"entries":[]})";
    }
}

void PlaylistMappingStore::save() const { writeFileAtomically(url_, exportJSON()); }

void to_json(Json& j, const PlaylistMappingEntry& v)
{
    j = Json::object();
    json::put(j, "name", v.name);
    json::put(j, "scene", v.scene);
    json::put(j, "speakerID", v.speakerID);
}

void from_json(const Json& j, PlaylistMappingEntry& v)
{
    v.name = json::require<std::string>(j, "name");
    v.scene = json::optional<Scene>(j, "scene");
    v.speakerID = json::optional<std::string>(j, "speakerID");
}

void to_json(Json& j, const PlaylistMapping& v)
{
    j = Json::object();
    json::put(j, "entries", v.entries);
}

} // namespace kelvane
