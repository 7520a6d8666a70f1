#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/records/SourceLanguage.hpp"

namespace kelvane {

// One recognized sentence with the translations received so far, as the live pages list it.
struct LiveSentence {
    std::int64_t seq = 0;
    SourceLanguage source;
    std::string text;
    std::map<std::string, std::string> translations;
    // Seconds since 1970 at which each language's first piece arrived.
    std::map<std::string, double> translatedAt;
    // Languages whose text is the test translator's marked source text, no translation.
    std::set<std::string> untranslated;
    std::optional<double> speechEnd;
    bool failed = false;
    bool isQuote = false;

    bool operator==(const LiveSentence&) const = default;
};

} // namespace kelvane
