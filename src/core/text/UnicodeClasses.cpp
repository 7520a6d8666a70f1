#include "core/text/UnicodeClasses.hpp"

#include <unicode/uchar.h>

namespace kelvane::text {

bool isAlphanumericScalar(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetterOrMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

} // namespace kelvane::text
