#pragma once

#include <string_view>

namespace kelvane {

namespace OnlineTunnel {
// The fixed public address under which the internet tunnel serves the pages. The tunnel
// itself is not built yet; the window shows this address while online access is on.
inline constexpr std::string_view address = "https://online.kelvane.invalid";
} // namespace OnlineTunnel

} // namespace kelvane
