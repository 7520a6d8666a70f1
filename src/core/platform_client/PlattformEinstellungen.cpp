#include "core/platform_client/PlattformEinstellungen.hpp"

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"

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
    std::string text;
    {
        std::lock_guard lock(mutex_);
        werte_[key] = std::move(wert);
        if (!datei_) return;
        text = werte_.dump(2);
    }
    try {
        writeFileAtomically(*datei_, text, 0600);
    } catch (const std::exception& e) {
        spdlog::warn("Online-Einstellungen nicht gespeichert: {}", e.what());
    }
}

} // namespace kelvane
