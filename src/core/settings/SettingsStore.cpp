/*
 * Holds one settings record in memory and keeps a JSON file in step with it. Loading starts from
 * the defaults, overlays the file and migrates the result; replacing and merging change the record
 * and then write all of it. Merging builds on the record in memory, so a file not loaded before is
 * overwritten without its values being taken in.
 */
#include "core/settings/SettingsStore.hpp"

#include <spdlog/spdlog.h>

#include "core/settings/SettingsDecoding.hpp"
#include "core/settings/SettingsError.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// Settings hold passwords and tokens: only the user may read them.
constexpr mode_t fileMode = 0600;
constexpr mode_t folderMode = 0700;

// Files from before the source language could be chosen start in German; a file written by
// hand looks like one of them when it lacks the version, and its choice is lost without a word.
std::optional<std::string> sourceLanguageResetNote(const AppSettings& file, const AppSettings& loaded)
{
    // The arguments are the record before and after migration; equal source settings mean nothing
    // was lost and no note is due.
    if (file.sourceLanguage == loaded.sourceLanguage && file.sourceLanguageAuto == loaded.sourceLanguageAuto)
        return std::nullopt;
    std::string given;
    if (file.sourceLanguage != loaded.sourceLanguage) given = file.sourceLanguage;
    // Migration switches detection off, so a file that had it on is named here: "en" with
    // detection gives "en, automatische Erkennung an", "de" with detection just the second part.
    if (file.sourceLanguageAuto) given += std::string(given.empty() ? "" : ", ") + "automatische Erkennung an";
    return "Einstellungen: ohne „sourceDefaultsVersion“ (ganze Zahl ab 1) gilt die Ausgangssprache Deutsch ohne "
           "automatische Erkennung; in der Datei stand " +
           given + ". Mit \"sourceDefaultsVersion\": 1 in settings.json bleibt die eigene Wahl.";
}

} // namespace

SettingsStore::SettingsStore(fs::path path) : path_(std::move(path)) {}

// The record is copied from the member, not from the parameter, which has been moved from by then.
// This relies on defaults_ being declared before settings_.
SettingsStore::SettingsStore(fs::path path, AppSettings defaults)
    : path_(std::move(path)), defaults_(std::move(defaults)), settings_(defaults_)
{
}

fs::path SettingsStore::defaultPath() { return AppPaths::supportDirectory() / "settings.json"; }

std::string SettingsStore::encode(const AppSettings& settings) { return json::dumpPretty(json::encode(settings)); }

void SettingsStore::setAsideBroken(const std::string& reason)
{
    // A failure to move the file is logged and goes no further, so the bare throw in load still
    // passes on the original read or decode error.
    try {
        fs::path aside = keepAside(path_, "defekt");
        keptAside_ = aside;
        spdlog::error("Einstellungen nicht lesbar ({}), beiseitegelegt als {}", reason, aside.string());
    } catch (const FileError& e) {
        spdlog::error("Einstellungen nicht lesbar ({}), beiseitelegen fehlgeschlagen: {}", reason, e.what());
    }
}

void SettingsStore::load()
{
    removeStaleTemporaries(path_);
    // Reset before anything is read: the record is assigned again only after decoding and
    // migration have succeeded, so an error leaves the defaults and not the result of an earlier
    // load.
    settings_ = defaults_;
    loadNotes_.clear();
    std::optional<std::string> bytes;
    try {
        bytes = readStoreFile(path_, storeFileLimit);
    } catch (const FileError& e) {
        setAsideBroken(e.what());
        throw;
    }
    if (!bytes) {
        save();
        return;
    }
    if (bytes->empty()) return;
    try {
        AppSettings loaded = SettingsDecoding::overlayDecode(settings_, *bytes);
        // Copied between overlay and migration, because the migration may overwrite the source
        // language that the note has to quote.
        const AppSettings asWritten = loaded;
        SettingsDecoding::migrate(loaded, *bytes);
        if (auto note = sourceLanguageResetNote(asWritten, loaded)) loadNotes_.push_back(std::move(*note));
        settings_ = std::move(loaded);
    } catch (const DecodeError& e) {
        setAsideBroken(e.what());
        throw;
    } catch (const SettingsError& e) {
        setAsideBroken(e.what());
        throw;
    }
}

void SettingsStore::save() const { writeFileAtomically(path_, encode(settings_), fileMode, folderMode); }

void SettingsStore::replace(AppSettings settings)
{
    settings_ = std::move(settings);
    save();
}

void SettingsStore::merge(std::string_view json)
{
    // The overlay returns a new record, so a decode error leaves before the assignment and the
    // save. If the save fails, the merged record stays in memory.
    settings_ = SettingsDecoding::overlayDecode(settings_, json);
    save();
}

std::string SettingsStore::publicJSON() const
{
    JSON out = json::encode(settings_);
    // Masks a freshly encoded copy, so the stored secrets stay as they are. An empty text gives
    // {"gesetzt": false}, any other text true.
    for (auto& [key, value] : out.items())
        if (SettingsDecoding::isMaskedKey(key))
            value = JSON{{"gesetzt", value.is_string() && !value.get_ref<const std::string&>().empty()}};
    return json::dumpPretty(out);
}

} // namespace kelvane
