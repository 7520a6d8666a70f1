#pragma once

// The platform's fixed set of languages, built in: code, own name, German name, writing
// direction and whether a synthesized voice may be offered. In the product edition only the
// rows with a voice may speak; the church edition lets every language speak.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

class PlatformLanguages {
public:
    PlatformLanguages() = delete;

    struct Row {
        std::string_view code;
        std::string_view native;
        std::string_view de;
        bool rtl = false;
        bool voice = false;

        // The English name from the system's locale data, else the German name.
        std::string english() const;

        bool operator==(const Row&) const = default;
    };

    // All 191 rows, in the order of their English names.
    static std::span<const Row> all();
    // Case does not matter.
    static const Row* lookup(std::string_view code);
    // Whether a voice may be offered for the language in this edition.
    static bool voiceAllowed(std::string_view code);
    // The same decision for a given edition, for tests and callers that know it.
    static bool voiceAllowedFor(std::string_view code, bool kanzelfunk);
};

} // namespace kelvane
