#pragma once

#include <string_view>

namespace kelvane {

// The voices of the on-device voice engine as the voice pages name them.
struct MacVoices {
    // The ones a fresh installation speaks with (the defaults of AppSettings).
    static constexpr std::string_view recommendedMale = "M4";
    static constexpr std::string_view recommendedFemale = "F5";
};

} // namespace kelvane
