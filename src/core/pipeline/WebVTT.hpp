#pragma once

// WebVTT subtitle documents from a session's sentences: the sermon's own text for its source
// language, the translation for any other. Pure functions, callable from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "core/records/Sentence.hpp"

namespace kelvane::WebVTT {

// The complete document. Cues are ordered by seq and named by it, so gaps stay visible;
// sentences without a start time or without text in `language` are left out. No text can
// break a cue: line breaks become spaces and "-->" becomes "->". A cue lasts its sentence's
// start to end; a sentence of no length (end at most 0.1 s after start) lasts as long as its
// text takes to read (15 characters a second, at least 1 s), but not into the next cue, and at
// least 0.1 s.
std::string render(const std::vector<Sentence>& sentences, std::string_view language);

// A cue time, "HH:MM:SS.mmm" with hours not limited to two digits; negative counts as 0.
std::string timestamp(double seconds);

} // namespace kelvane::WebVTT
