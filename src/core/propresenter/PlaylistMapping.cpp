/*
 * Maps names of playlists and items to a scene and a speaker, and keeps that mapping in a JSON
 * file. Lookups and edits go through one normalised key, so spelling variants in case or outer
 * spaces meet the same entry. The store reads the file with load(), and both replace() and
 * importJSON() write it back through save().
 */
#include "core/propresenter/PlaylistMapping.hpp"

#include <spdlog/spdlog.h>

#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto playlistMappingEntryFields = std::make_tuple(json::field("name", &PlaylistMappingEntry::name),
                                                            json::field("scene", &PlaylistMappingEntry::scene),
                                                            json::field("speakerID", &PlaylistMappingEntry::speakerID));

constexpr auto playlistMappingFields = std::make_tuple(json::field("entries", &PlaylistMapping::entries));

} // namespace

std::string PlaylistMapping::key(std::string_view name) { return text::lower(text::trim(name)); }

std::optional<PlaylistMappingEntry> PlaylistMapping::entry(std::string_view name) const
{
    // A blank name matches nothing, not even an entry whose own name is blank. With duplicate keys
    // the first entry counts.
    const std::string wanted = key(name);
    if (wanted.empty()) return std::nullopt;
    for (const auto& e : entries)
        if (key(e.name) == wanted) return e;
    return std::nullopt;
}

void PlaylistMapping::set(PlaylistMappingEntry entry)
{
    // Replaces rather than merges, and the new entry moves to the end. One with neither scene nor
    // speaker just deletes the old entry.
    remove(entry.name);
    if (entry.scene || entry.speakerID) entries.push_back(std::move(entry));
}

void PlaylistMapping::remove(std::string_view name)
{
    const std::string wanted = key(name);
    std::erase_if(entries, [&](const PlaylistMappingEntry& e) { return key(e.name) == wanted; });
}

void PlaylistMappingStore::replace(const PlaylistMapping& mapping)
{
    PlaylistMapping next;
    // Going through set() leaves one entry per key: of "Lied" and "lied " the later stays, unless
    // it is empty, which drops both.
    for (const auto& entry : mapping.entries)
        if (!PlaylistMapping::key(entry.name).empty()) next.set(entry);
    mapping_ = std::move(next);
    save();
}

PlaylistMapping PlaylistMappingStore::decode(std::string_view data)
{
    PlaylistMapping mapping;
    if (text::trim(data).empty()) return mapping;
    const JSON parsed = json::parse(data);
    // A bare array of entries is accepted as well as the object with "entries" that exportJSON()
    // writes. Its entries are taken as they stand, duplicates included.
    if (parsed.is_array()) {
        mapping.entries = json::decode<std::vector<PlaylistMappingEntry>>(parsed);
        return mapping;
    }
    return json::readFields(parsed, playlistMappingFields);
}

void PlaylistMappingStore::load()
{
    removeStaleTemporaries(url_);
    std::optional<std::string> bytes;
    try {
        bytes = readStoreFile(url_, storeFileLimit);
    } catch (const FileError& e) {
        spdlog::error("ProPresenter-Zuordnung nicht lesbar: {}", e.what());
        throw;
    }
    // No file yet means an empty mapping, not an error.
    if (!bytes) {
        mapping_ = {};
        return;
    }
    try {
        // A decoding failure throws before the assignment, so mapping_ keeps its former value.
        mapping_ = decode(*bytes);
    } catch (const DecodeError& e) {
        // Out of the way before an import writes over what the operator mapped.
        try {
            const auto aside = keepAside(url_, "defekt");
            spdlog::error("ProPresenter-Zuordnung nicht lesbar ({}), beiseitegelegt als {}", e.what(), aside.string());
        } catch (const FileError& failure) {
            spdlog::error("ProPresenter-Zuordnung nicht lesbar ({}), beiseitelegen fehlgeschlagen: {}", e.what(),
                          failure.what());
        }
        // Rethrown whether or not the file could be put aside, so the caller learns that nothing
        // was loaded.
        throw;
    }
}

void PlaylistMappingStore::importJSON(std::string_view data)
{
    // Decoded and saved through a copy: if either step throws, the mapping in memory stays as it
    // was.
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

void to_json(JSON& j, const PlaylistMappingEntry& v) { json::putFields(j, v, playlistMappingEntryFields); }
void from_json(const JSON& j, PlaylistMappingEntry& v) { v = json::readFields(j, playlistMappingEntryFields); }

void to_json(JSON& j, const PlaylistMapping& v) { json::putFields(j, v, playlistMappingFields); }

} // namespace kelvane
