#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One installed system voice as the platform lists it.
struct InstalledSystemVoice {
    enum class Gender { male, female, unknown };

    // Locale code as the platform gives it (de-DE, en_US).
    std::string language;
    std::string identifier;
    // Enhanced or premium quality.
    bool good = false;
    Gender gender = Gender::unknown;

    // Case-insensitively, `language` equals the code or starts with it followed by "-" or "_"
    // (de-DE and de_AT match de; den does not).
    bool matches(std::string_view code) const;

    bool operator==(const InstalledSystemVoice&) const = default;
};

template <> struct json::EnumNames<InstalledSystemVoice::Gender> {
    static constexpr std::array<std::pair<InstalledSystemVoice::Gender, std::string_view>, 3> table{
        {{InstalledSystemVoice::Gender::male, "male"},
         {InstalledSystemVoice::Gender::female, "female"},
         {InstalledSystemVoice::Gender::unknown, "unknown"}}};
};

} // namespace kelvane
