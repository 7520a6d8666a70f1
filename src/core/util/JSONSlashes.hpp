#pragma once

#include <string>
#include <string_view>

namespace kelvane::json {

// JSON text with every "/" written as "\/", for readers written against a serializer that
// escapes it. Outside strings JSON has no "/", so every one in the text is inside a string.
std::string withEscapedSlashes(std::string_view jsonText);

} // namespace kelvane::json
