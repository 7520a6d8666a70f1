#pragma once

// Which edition this process is, decided once. It sits at the bottom because the user's folders
// (AppPaths) differ by edition; everything else that differs asks Edition (core/edition), which
// answers from here.

#include <optional>
#include <string_view>

namespace kelvane::edition {

// There is no application bundle on Linux, so only the environment can select the edition;
// the identifier is kept for peers and logs that name it.
inline constexpr std::string_view kanzelfunkBundleID = "invalid.kelvane.kanzelfunk";

// True when KF_PRODUKT is exactly "1" at the first call; fixed for the rest of the process.
bool isKanzelfunk();

// The decision as a pure function, for the process value and for tests.
bool decideKanzelfunk(std::optional<std::string_view> kfEdition, std::optional<std::string_view> bundleID);

} // namespace kelvane::edition
