#pragma once

// The vector arithmetic of speaker embeddings.

#include <span>
#include <vector>

namespace kelvane::SpeakerMath {

// Divided by its Euclidean length; a zero vector stays as it is.
std::vector<float> normalized(std::span<const float> v);
// None for an empty list; else the normalised sum of the normalised vectors that have the
// length of the first.
std::vector<float> mean(const std::vector<std::vector<float>>& vectors);
float rms(std::span<const float> samples);
// −1 when the lengths differ or the first is empty, so such a card is never recognised;
// 0 against a zero vector.
float cosine(std::span<const float> a, std::span<const float> b);

} // namespace kelvane::SpeakerMath
