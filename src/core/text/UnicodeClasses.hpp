#pragma once

// General-category classes that Text.hpp does not offer: the original platform's
// "alphanumerics" (letters, marks, numbers) and "letters" (letters and marks) sets.

namespace kelvane::text {

// General category L*, M* or N*.
bool isAlphanumericScalar(char32_t c);
// General category L* or M*.
bool isLetterOrMark(char32_t c);

} // namespace kelvane::text
