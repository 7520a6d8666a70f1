#pragma once

// Why the server could not start, as the technician at the sound desk reads it.

#include <string>
#include <string_view>

namespace kelvane {

// The German reason of a failed start, on one line.
std::string startFailureText(std::string_view failure);

} // namespace kelvane
