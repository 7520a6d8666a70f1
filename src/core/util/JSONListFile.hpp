#pragma once

// The opening read of a store kept as one JSON array in a file (speaker cards, voice clones).

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

template <class T> struct LoadedJSONList {
    std::vector<T> items;
    // Where a file that was no such list, or a longer one than asked, now lies; none when it
    // was read whole or could not be moved.
    std::optional<std::filesystem::path> keptAside;
    // The number of items in a file longer than asked, of which the first were read.
    std::optional<std::size_t> itemsInFile;
};

// The items of the JSON array in `path`. A missing file gives none; an unreadable one gives
// none and stays as it is; a file that is no array of T, or one item of which does not decode,
// gives none and is kept aside ("<name>.broken-<time>") so that no save overwrites it. Of a
// longer array than `maxItems` only the first are decoded (the others are skipped while
// parsing, so they take no memory) and the file is kept aside whole ("<name>.cut-<time>").
// A file longer than `maxBytes` is not read: readStoreFile() moves it aside and the list starts
// empty. Each of these logs one line. Never throws.
template <class T> LoadedJSONList<T> loadJSONList(const std::filesystem::path& path,
                                                  std::size_t maxItems = std::numeric_limits<std::size_t>::max(),
                                                  std::size_t maxBytes = std::numeric_limits<std::size_t>::max())
{
    LoadedJSONList<T> loaded;
    std::optional<std::string> text;
    try {
        text = readStoreFile(path, maxBytes);
    } catch (const std::exception& e) {
        spdlog::warn("{} nicht lesbar, bleibt liegen: {}", path.filename().string(), e.what());
        return loaded;
    }
    if (!text) return loaded;
    std::size_t seen = 0;
    try {
        const auto firstItems = [&](int depth, JSON::parse_event_t event, JSON&) {
            if (depth != 1) return true;
            if (event != JSON::parse_event_t::value && event != JSON::parse_event_t::object_end &&
                event != JSON::parse_event_t::array_end)
                return true;
            return ++seen <= maxItems;
        };
        const JSON j = JSON::parse(*text, firstItems);
        if (!j.is_array()) throw DecodeError("", "expected an array");
        for (const auto& entry : j) loaded.items.push_back(entry.get<T>());
    } catch (const std::exception& e) {
        loaded.items.clear();
        try {
            loaded.keptAside = keepAside(path, "broken");
            spdlog::warn("{} unlesbar ({}), beiseitegelegt als {}", path.filename().string(), e.what(),
                         loaded.keptAside->filename().string());
        } catch (const std::exception& failure) {
            // A file that cannot be moved stays where it is, and `keptAside` stays empty.
            spdlog::warn("{} unlesbar ({}), nicht beiseitelegbar: {}", path.filename().string(), e.what(),
                         failure.what());
        }
        return loaded;
    }
    if (seen <= maxItems) return loaded;
    loaded.itemsInFile = seen;
    // The next save writes the items read; the file keeps the rest.
    try {
        loaded.keptAside = keepAside(path, "cut");
        spdlog::warn("{}: {} Einträge, nur die ersten {} gelesen; die ganze Datei liegt als {}",
                     path.filename().string(), seen, maxItems, loaded.keptAside->filename().string());
    } catch (const std::exception& failure) {
        spdlog::warn("{}: {} Einträge, nur die ersten {} gelesen; nicht beiseitelegbar: {}", path.filename().string(),
                     seen, maxItems, failure.what());
    }
    return loaded;
}

} // namespace kelvane
