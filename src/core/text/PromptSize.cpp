#include "core/text/PromptSize.hpp"

#include <cstddef>

#include "core/text/Text.hpp"

namespace kelvane {

int PromptSize::estimatedTokens(std::string_view t)
{
    std::size_t ascii = 0, other = 0;
    for (std::size_t i = 0; i < t.size();) {
        const auto d = text::decodeAt(t, i);
        (d.codePoint <= 127 ? ascii : other) += 1;
        i += d.length;
    }
    // In quarter tokens, so that the rounding is exact.
    const std::size_t quarters = ascii + 2 * other;
    return static_cast<int>((quarters + 3) / 4);
}

} // namespace kelvane
