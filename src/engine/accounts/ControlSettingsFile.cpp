#include "engine/accounts/ControlSettingsFile.hpp"

#include <exception>

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

ControlSettingsFile ControlSettingsFile::nextTo(const std::filesystem::path& settingsURL)
{
    return ControlSettingsFile(settingsURL.parent_path() / fileName);
}

ControlSettingsFile::Loaded ControlSettingsFile::load() const
{
    std::optional<std::string> bytes;
    try {
        // A write a killed program left behind.
        removeStaleTemporaries(url_);
        bytes = readStoreFile(url_, storeFileLimit);
    } catch (const FileError& e) {
        spdlog::warn("Steuerungs-Adapter nicht lesbar, Standardwerte: {}", e.what());
        return {};
    }
    if (!bytes || bytes->empty()) return {};
    try {
        return {ControlSettings().merging(*bytes), std::nullopt};
    } catch (const std::exception&) {
        Loaded loaded;
        try {
            loaded.keptAside = keepAside(url_, "broken");
        } catch (const std::exception&) {
            // Left where it is; the defaults apply all the same.
        }
        return loaded;
    }
}

void ControlSettingsFile::save(const ControlSettings& settings) const
{
    writeFileAtomically(url_, json::dumpPretty(json::encode(settings)));
}

} // namespace kelvane
