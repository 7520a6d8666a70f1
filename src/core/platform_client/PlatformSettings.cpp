/*
 * Keeps settings as one JSON object in memory and, if a path was given, mirrors it to a file that
 * is read once at construction and rewritten whole on each change.
 */
#include "core/platform_client/PlatformSettings.hpp"

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

PlatformSettings::PlatformSettings(std::filesystem::path file) : file_(std::move(file))
{
    std::optional<std::string> text;
    try {
        text = readStoreFile(*file_, storeFileLimit);
    } catch (const std::exception& e) {
        spdlog::warn("Online-Einstellungen nicht lesbar: {}", e.what());
        return;
    }
    if (!text) return;
    // With exceptions off, a syntax error gives a discarded value, which fails is_object() just as
    // a valid array such as [1] does.
    JSON parsed = JSON::parse(*text, nullptr, false);
    if (parsed.is_object()) {
        values_ = std::move(parsed);
        return;
    }
    const auto aside = keepAside(*file_, "broken");
    spdlog::warn("Online-Einstellungen unlesbar, beiseitegelegt: {}", aside.string());
}

std::optional<JSON> PlatformSettings::read(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

void PlatformSettings::write(const std::string& key, JSON value)
{
    std::lock_guard lock(mutex_);
    // The change goes into a copy, so a throwing file write leaves values_ as it was.
    JSON fresh = values_;
    fresh[key] = std::move(value);
    // On disk before it counts: a value the next start would not read is not taken.
    if (file_) writeFileAtomically(*file_, fresh.dump(2), 0600);
    values_ = std::move(fresh);
}

} // namespace kelvane
