#pragma once

#include <string_view>

#include "core/settings/AppSettings.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// How the bytes of a settings file (from any earlier version, possibly hand-edited or an
// admin export) become an AppSettings: the file's top-level keys are laid over a complete
// current record, and the result is decoded strictly.
struct SettingsDecoding {
    // Keys whose export holds {"gesetzt": …} instead of the text: the five secrets and the
    // remote-control token. A non-text value under one of them is skipped on import, so an
    // export merges back without touching what is stored.
    static bool isMaskedKey(std::string_view key);

    // Leaves `current` unchanged. Fails with DecodeError for bytes that are no JSON object or
    // list, with SettingsError for a list, and with DecodeError naming the key for a value of
    // the wrong type.
    static AppSettings overlayDecode(const AppSettings& current, std::string_view bytes);

    // The file's own top-level object, parsed again; an empty object when it is none.
    static JSON fileObject(std::string_view bytes);

    // The five migration steps, in their order. Each looks only at the file's own keys
    // (a key the file lacks counts as missing even though the record holds a default) and
    // reports whether it changed the record.
    static bool migrateNeuralVoices(AppSettings& settings, const JSON& file);
    static bool migrateIdleStreamStop(AppSettings& settings, const JSON& file);
    static bool migrateAudioTransport(AppSettings& settings, const JSON& file);
    static bool migrateSourceLanguage(AppSettings& settings, const JSON& file);
    static bool migrateLanguageTable(AppSettings& settings, const JSON& file);
    static void migrate(AppSettings& settings, std::string_view bytes);
};

} // namespace kelvane
