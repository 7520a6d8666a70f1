/*
 * Walks a text grapheme by grapheme and returns a copy from the first one worth keeping, or an
 * empty string if none is.
 */
#include "core/text/SentenceSource.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

std::string trimmingLeadingPunctuation(std::string_view t)
{
    for (auto g : text::graphemes(t)) {
        char32_t c = *text::firstCodePoint(g);
        bool opening = g == "\u201E" || g == "\"" || g == "(";
        if (opening || !(text::isWhitespace(c) || text::isPunctuation(c)))
            return std::string(t.substr(static_cast<std::size_t>(g.data() - t.data())));
    }
    return {};
}

} // namespace kelvane
