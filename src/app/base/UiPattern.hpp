#pragma once

// The patterns of the interface's composed texts: a German key with the placeholders %1 … %9
// for names and figures and %n for a count that decides the English plural. Each key has its
// English in src/app/i18n/kelvane_en.ts (a count's in two number forms), with the same
// placeholders in any order.

#include <cstdint>
#include <span>

namespace kelvane {

struct UiPattern {
    const char* germanText;
    // Bit k set: the part of %(k+1) is itself an interface text and is looked up, as a history
    // title inside "Widerrufen: %1" is; other parts (names, addresses, numbers) stay as they are.
    std::uint16_t lookUp = 0;
};

std::span<const UiPattern> uiPatternList();

} // namespace kelvane
