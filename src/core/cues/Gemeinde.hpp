#pragma once

#include <string_view>

namespace kelvane {

// The church whose services are streamed, as the look-ahead and director prompts name it. No
// setting holds it yet; the prompts read it only here.
inline constexpr std::string_view gemeindeName = "Evangelische Kirchengemeinde St. Johannis";

} // namespace kelvane
