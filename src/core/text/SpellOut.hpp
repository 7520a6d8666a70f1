#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::text {

// `number` in words in the language of `locale` ("de" → "sechzehn"), without soft hyphens;
// nullopt when the locale has no spell-out rules or formatting fails.
std::optional<std::string> spellOut(std::int64_t number, std::string_view locale);
// The value of a decimal digit of any script (Nd), nullopt for anything else.
std::optional<int> decimalDigit(char32_t c);

} // namespace kelvane::text
