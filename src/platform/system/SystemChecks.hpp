#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/speakers/InstalledSystemVoice.hpp"

namespace kelvane {

// Questions about the computer for the status and voice pages. The only state is the
// interface language the names are given in.
namespace SystemChecks {

// Languages whose system voices the voice checks look at, in this order.
inline constexpr std::array<std::string_view, 9> voiceLanguages{"en", "uk", "ru", "ar", "fa", "es", "fr", "pl", "tr"};

// The running system's version as major.minor (the kernel release here, e.g. 6.1).
std::string macOSVersion();
// Whether the older speech recognition is in use. Linux has one recognition path whatever
// the system version, so this is always false.
bool oldSpeechRecognition();

// The system voices (espeak-ng's), in its order. espeak-ng has no enhanced or premium
// voices, so `good` is false for all. Never fails; empty when espeak-ng cannot start.
std::vector<InstalledSystemVoice> installedAppleVoices();

// Those `codes`, in order, without an installed voice of good quality. A voice counts for a
// code when its language equals it exactly or, lowercased, begins with it lowercased plus "-".
std::vector<std::string> languagesWithoutPremiumVoice(const std::vector<std::string>& codes);
std::vector<std::string> languagesWithoutPremiumVoice(const std::vector<std::string>& codes,
                                                      const std::vector<InstalledSystemVoice>& voices);

// Display name of a language code in the interface language set by
// `setInterfaceLanguage` (German until then); the code itself when there is no name for it.
std::string languageName(std::string_view code);
// The interface language the window runs in ("de", "en"), chosen once at start: a change of
// language restarts the program. "de" names in de_DE, any other code in that code's locale.
void setInterfaceLanguage(std::string_view code);

} // namespace SystemChecks

} // namespace kelvane
