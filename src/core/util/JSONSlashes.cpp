#include "core/util/JSONSlashes.hpp"

namespace kelvane::json {

std::string withEscapedSlashes(std::string_view jsonText)
{
    std::string out;
    out.reserve(jsonText.size() + jsonText.size() / 32);
    for (char c : jsonText) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

} // namespace kelvane::json
