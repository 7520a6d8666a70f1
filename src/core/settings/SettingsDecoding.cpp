/*
 * Builds a settings record from file bytes in two stages: the overlay fills in what the file
 * leaves out, then the migration steps upgrade the result. After the overlay a default can no
 * longer be told from a value the file gave, so migrate takes the same bytes again and hands the
 * file's own object to each step. The steps change the record in place.
 */
#include "core/settings/SettingsDecoding.hpp"

#include <algorithm>
#include <cmath>

#include "core/settings/SettingsError.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A JSON number that is exactly an integer and greater than `n`; text, fractions, booleans
// and null count as missing.
bool integerGreaterThan(const JSON& file, std::string_view key, std::int64_t n)
{
    auto it = file.find(key);
    if (it == file.end()) return false;
    // Tested before the signed case, which also holds for unsigned numbers, so values beyond the
    // signed range keep their size. The cast needs an n that is not negative; the callers pass 0
    // or 1.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>() > static_cast<std::uint64_t>(n);
    if (it->is_number_integer()) return it->get<std::int64_t>() > n;
    if (it->is_number_float()) {
        double d = it->get<double>();
        // With n = 1, 2.0 counts as greater, while 2.5 is refused as a fraction.
        return std::isfinite(d) && std::trunc(d) == d && d > static_cast<double>(n);
    }
    return false;
}

bool hasKey(const JSON& file, std::string_view key) { return file.find(key) != file.end(); }

} // namespace

bool SettingsDecoding::isMaskedKey(std::string_view key)
{
    return AppSettings::isSecretKey(key) || key == "remoteToken";
}

AppSettings SettingsDecoding::overlayDecode(const AppSettings& current, std::string_view bytes)
{
    JSON base = json::encode(current);
    if (!base.is_object()) throw SettingsError(SettingsError::Kind::notAnObject);

    JSON given = json::parse(bytes);
    if (given.is_array()) throw SettingsError(SettingsError::Kind::notAnObject);
    if (!given.is_object())
        throw DecodeError("", "kein gültiges JSON: oben steht " + std::string(json::typeName(given)) +
                                  " statt eines Objekts");

    for (auto& [key, value] : given.items()) {
        // {"gesetzt": true} or null keeps the current secret; a text replaces it, even an empty
        // one.
        if (isMaskedKey(key) && !value.is_string()) continue;
        // The whole value is replaced: a list or nested object from the file is not merged with
        // the current one.
        base[key] = std::move(value);
    }
    return json::decode<AppSettings>(base);
}

JSON SettingsDecoding::fileObject(std::string_view bytes)
{
    try {
        JSON file = json::parse(bytes);
        if (file.is_object()) return file;
    } catch (const DecodeError&) {
        // A file that cannot be parsed again counts as one without any version key.
    }
    return JSON::object();
}

bool SettingsDecoding::migrateNeuralVoices(AppSettings& s, const JSON& file)
{
    // A version of 2 or more ends the step; 1, 0 or no version runs it.
    if (integerGreaterThan(file, "macVoiceDefaultsVersion", 1)) return false;
    const AppSettings before = s;
    if (s.macVoiceMale == "M5") s.macVoiceMale = "M4";
    if (s.macVoiceFemale == "F1") s.macVoiceFemale = "F5";
    s.macVoiceDefaultsVersion = AppSettings::currentMacVoiceDefaultsVersion;
    // The comparison covers the version field too, so raising just the version also counts as a
    // change.
    return !(s == before);
}

bool SettingsDecoding::migrateIdleStreamStop(AppSettings& s, const JSON& file)
{
    // Without "textStopSeconds" in the file, 60 becomes 90 and 45 stays 45. A second run finds 90
    // and does nothing.
    if (hasKey(file, "textStopSeconds") || s.idleStreamStopSeconds != 60) return false;
    s.idleStreamStopSeconds = 90;
    return true;
}

bool SettingsDecoding::migrateAudioTransport(AppSettings& s, const JSON&)
{
    if (AppSettings::isAudioTransport(s.audioTransport)) return false;
    s.audioTransport = "hls";
    return true;
}

bool SettingsDecoding::migrateSourceLanguage(AppSettings& s, const JSON& file)
{
    if (integerGreaterThan(file, "sourceDefaultsVersion", 0)) return false;
    // Must be worked out before the assignments below, which would make each of these comparisons
    // false.
    const bool changed = s.sourceLanguageAuto || s.sourceLanguage != "de" ||
                         s.sourceDefaultsVersion != AppSettings::currentSourceDefaultsVersion;
    s.sourceLanguageAuto = false;
    s.sourceLanguage = "de";
    s.sourceDefaultsVersion = AppSettings::currentSourceDefaultsVersion;
    return changed;
}

bool SettingsDecoding::migrateLanguageTable(AppSettings& s, const JSON& file)
{
    if (integerGreaterThan(file, "languageDefaultsVersion", 0)) return false;
    bool changed = s.languageDefaultsVersion != AppSettings::currentLanguageDefaultsVersion;
    s.languageDefaultsVersion = AppSettings::currentLanguageDefaultsVersion;
    // A file without its own list keeps the record's list, and a list that already has "te" gets
    // no second entry; then just the version decides the result.
    if (!hasKey(file, "languages") || Language::byCode("te", s.languages)) return changed;
    auto telugu = Language::byCode("te", Language::defaults());
    if (!telugu) return changed;
    auto german =
        std::find_if(s.languages.begin(), s.languages.end(), [](const Language& l) { return l.code == "de"; });
    // Inserts in front of German: en, de, fr becomes en, te, de, fr. Without German the search
    // ends at the end of the list, and the entry is appended.
    s.languages.insert(german, *telugu);
    return true;
}

void SettingsDecoding::migrate(AppSettings& s, std::string_view bytes)
{
    const JSON file = fileObject(bytes);
    migrateNeuralVoices(s, file);
    migrateIdleStreamStop(s, file);
    migrateAudioTransport(s, file);
    migrateSourceLanguage(s, file);
    migrateLanguageTable(s, file);
}

} // namespace kelvane
