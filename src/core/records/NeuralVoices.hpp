#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The ten voices of the on-device neural voice and the languages it speaks.
namespace NeuralVoices {

const std::vector<std::string>& male();
const std::vector<std::string>& female();
inline constexpr std::string_view recommendedMale = "M4";
inline constexpr std::string_view recommendedFemale = "F5";
bool supports(std::string_view language);
// A name of the ten (any case) in upper case, anything else the recommended male voice.
std::string engineVoice(std::string_view name);

} // namespace NeuralVoices

// The languages the cloud voices speak with the models of the app.
namespace ElevenVoices {
bool supports(std::string_view language);
} // namespace ElevenVoices

} // namespace kelvane
