#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The look-ahead's two prompt parts: a stable text (instructions and the prepared lower thirds),
// sent as a cached system block, and a short volatile text per request.
struct LookaheadPrompt {
    // `runningOrderLines` are the running order's compact prompt lines, one per prepared lower third.
    // `congregation`: the church's name (the setting); empty names none.
    static std::string stable(const std::vector<std::string>& runningOrderLines, std::string_view congregation = {});
    static std::string volatileText(const std::vector<std::string>& context, std::string_view partial,
                                    const std::vector<std::string>& shown, const std::vector<std::string>& expected);
    // Characters (graphemes) divided by 3.3, rounded up: no tokenizer.
    static std::int64_t tokens(std::string_view text);

    LookaheadPrompt() = delete;
};

} // namespace kelvane
