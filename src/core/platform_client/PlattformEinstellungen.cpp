/*
 * Holds the settings as one JSON object in memory, loaded once by the constructor and written back
 * whole on each change when there is a file path. Reads and writes share that object under one
 * mutex.
 */
#include "core/platform_client/PlattformEinstellungen.hpp"

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

PlattformEinstellungen::PlattformEinstellungen(std::filesystem::path datei) : datei_(std::move(datei))
{
    std::optional<std::string> text;
    try {
        text = readStoreFile(*datei_, storeFileLimit);
    } catch (const std::exception& e) {
        spdlog::warn("Online-Einstellungen nicht lesbar: {}", e.what());
        return;
    }
    if (!text) return;
    JSON parsed = JSON::parse(*text, nullptr, false);
    if (parsed.is_object()) {
        werte_ = std::move(parsed);
        return;
    }
    // Text that is no JSON object is moved out of the way, and the store goes on with its initial
    // values.
    const auto beiseite = keepAside(*datei_, "broken");
    spdlog::warn("Online-Einstellungen unlesbar, beiseitegelegt: {}", beiseite.string());
}

std::optional<JSON> PlattformEinstellungen::lesen(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const auto it = werte_.find(key);
    if (it == werte_.end()) return std::nullopt;
    return *it;
}

void PlattformEinstellungen::schreiben(const std::string& key, JSON wert)
{
    std::lock_guard lock(mutex_);
    // The change is made on a copy, so a write that throws leaves the values in memory as they
    // were.
    JSON neu = werte_;
    neu[key] = std::move(wert);
    // On disk before it counts: a value the next start would not read is not taken.
    if (datei_) writeFileAtomically(*datei_, neu.dump(2), 0600);
    werte_ = std::move(neu);
}

} // namespace kelvane
