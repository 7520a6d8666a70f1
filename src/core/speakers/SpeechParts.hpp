#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// Cuts a long text into parts short enough for the on-device voice, which renders part by part,
// and joins the rendered parts again with natural gaps. Lengths count characters (graphemes).
namespace SpeechParts {

inline constexpr int maxLengthLatin = 70;
inline constexpr int maxLengthCJK = 57;
inline constexpr double sentenceGap = 0.15;
inline constexpr double innerLead = 0.03;

int maxLength(std::string_view language);
std::vector<std::string> split(std::string_view text, int maxLength);
// One buffer: each part trimmed tight, a pause after a part whose text ends a sentence.
std::vector<std::int16_t> join(const std::vector<std::vector<std::int16_t>>& parts,
                               const std::vector<std::string>& texts, double sampleRate);

} // namespace SpeechParts

} // namespace kelvane
