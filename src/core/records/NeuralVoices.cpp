/*
 * Holds the fixed voice names and language codes, and maps a requested voice name to one of them.
 */
#include "core/records/NeuralVoices.hpp"

#include <algorithm>
#include <set>

#include "core/text/Text.hpp"

namespace kelvane {

const std::vector<std::string>& NeuralVoices::male()
{
    static const std::vector<std::string> all{"M1", "M2", "M3", "M4", "M5"};
    return all;
}

const std::vector<std::string>& NeuralVoices::female()
{
    static const std::vector<std::string> all{"F1", "F2", "F3", "F4", "F5"};
    return all;
}

bool NeuralVoices::supports(std::string_view language)
{
    // The transparent comparator lets a string_view be looked up without building a string.
    // Matches are exact: "de" is found, "DE" and "de-DE" are not.
    static const std::set<std::string, std::less<>> codes{
        "en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi", "fr", "hi", "hr", "hu",
        "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr", "uk", "vi"};
    return codes.contains(language);
}

std::string NeuralVoices::engineVoice(std::string_view name)
{
    // "f3" becomes "F3" and is found; "Anna" becomes "ANNA", is in neither list and yields "M4".
    const std::string key = text::upper(name);
    for (const auto* list : {&female(), &male()})
        if (std::find(list->begin(), list->end(), key) != list->end()) return key;
    return std::string(recommendedMale);
}

// Excludes a single code, so unknown or empty codes also give true.
bool ElevenVoices::supports(std::string_view language) { return language != "te"; }

} // namespace kelvane
