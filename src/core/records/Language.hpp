#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/SourceLanguage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A target language the system can offer to the congregation (subtitles, text, voice).
struct Language {
    std::string code;
    std::string nativeName;
    std::string englishName;
    bool rtl = false;
    bool offered = false;
    // The system voice chosen for the language; absent when none is chosen.
    std::optional<std::string> voiceIdentifier;

    const std::string& id() const { return code; }

    // German subtitles and ten foreign languages, all offered; the settings start from a copy.
    static const std::vector<Language>& defaults();

    // Exact comparison: "DE" does not find "de".
    static std::optional<Language> byCode(std::string_view code, const std::vector<Language>& languages);

    // The target that always runs: German for an English sermon, English for every other source.
    static std::string alwaysRunning(const SourceLanguage& source);
    // A code that may name a folder: 1 to 35 ASCII letters, digits, "-" or "_".
    static bool isSafeCode(std::string_view code);

    bool operator==(const Language&) const = default;
};

void to_json(JSON& j, const Language& l);
void from_json(const JSON& j, Language& l);

} // namespace kelvane

template <> struct std::hash<kelvane::Language> {
    std::size_t operator()(const kelvane::Language& l) const noexcept;
};
