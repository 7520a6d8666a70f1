#pragma once

// The opening read of a store kept as one JSON array in a file (speaker cards, voice clones).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

template <class T> struct LoadedJSONList {
    std::vector<T> items;
    // Where a file that was no such list now lies; none when it was read or could not be moved.
    std::optional<std::filesystem::path> keptAside;
};

// The items of the JSON array in `path`. A missing or unreadable file gives none and stays as
// it is; a file that is no array of T, or one item of which does not decode, gives none and is
// kept aside ("<name>.broken-<time>") so that no save overwrites it. Never throws.
template <class T> LoadedJSONList<T> loadJSONList(const std::filesystem::path& path)
{
    LoadedJSONList<T> loaded;
    std::optional<std::string> text;
    try {
        text = readFile(path);
    } catch (const std::exception&) {
        return loaded;
    }
    if (!text) return loaded;
    try {
        const JSON j = json::parse(*text);
        if (!j.is_array()) throw DecodeError("", "expected an array");
        for (const auto& entry : j) loaded.items.push_back(entry.get<T>());
    } catch (const std::exception&) {
        loaded.items.clear();
        try {
            loaded.keptAside = keepAside(path, "broken");
        } catch (const std::exception&) {
            // A file that cannot be moved stays where it is, and `keptAside` stays empty.
        }
    }
    return loaded;
}

} // namespace kelvane
