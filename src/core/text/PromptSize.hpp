#pragma once

#include <string_view>

namespace kelvane {

// A rough count of language-model tokens, for budgeting prompts: a quarter token per ASCII
// scalar and half a token per other scalar, rounded up.
struct PromptSize {
    static int estimatedTokens(std::string_view text);
};

} // namespace kelvane
