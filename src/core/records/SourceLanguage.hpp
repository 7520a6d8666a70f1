#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The language of the sermon: a normalized language tag ("de", "en", "pt-BR").
// JSON form: the raw value as a single string.
struct SourceLanguage {
    // Normalized by fromRawValue; a default-constructed value is German.
    std::string rawValue = "de";

    // Normalizes a code ("  DE " -> "de", "pt_BR" -> "pt-BR"); nullopt when it is no language tag.
    static std::optional<SourceLanguage> fromRawValue(std::string_view text);

    static const SourceLanguage& de();
    static const SourceLanguage& en();
    // de first.
    static const std::vector<SourceLanguage>& allCases();

    // The primary subtag: "pt" for "pt-BR".
    std::string basis() const;
    // Only exactly "de" or "en" qualify for the automatic German/English detection.
    bool autoCapable() const;
    // English display name from the locale data; the raw value when there is none.
    std::string englishName() const;
    const std::string& description() const { return rawValue; }

    bool operator==(const SourceLanguage&) const = default;
};

void to_json(JSON& j, const SourceLanguage& s);
// Fails with "Ungültige Quellsprache <text>" for a string that does not normalize.
void from_json(const JSON& j, SourceLanguage& s);

} // namespace kelvane

template <> struct std::hash<kelvane::SourceLanguage> {
    std::size_t operator()(const kelvane::SourceLanguage& s) const noexcept
    {
        return std::hash<std::string>{}(s.rawValue);
    }
};
