#pragma once

#include <string_view>

namespace kelvane {

// Writes all of `bytes` to `fd`, going on after a signal interrupted the call. False when a
// write fails or takes nothing (a full disk, a reader that went away); errno tells why.
bool writeAllBytes(int fd, std::string_view bytes);

} // namespace kelvane
