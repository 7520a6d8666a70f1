/*
 * Decides whether the end of a spoken text announces a reading. The text is folded and
 * lower-cased, cut into words, and its last words are joined again with single blanks, so that the
 * stored phrases, also written with single blanks, match whatever whitespace stood between the
 * words.
 */
#include "core/cues/ReadingAnnouncements.hpp"

#include <string>
#include <vector>

#include "core/running_order/RunningOrder.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

bool ReadingAnnouncements::readsSame(std::string_view text, std::size_t tail)
{
    const std::string folded = text::lower(RunningOrder::fold(text));
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && text::isWhitespace(text::decodeAt(folded, i).codePoint))
            i += text::decodeAt(folded, i).length;
        const std::size_t start = i;
        while (i < folded.size() && !text::isWhitespace(text::decodeAt(folded, i).codePoint))
            i += text::decodeAt(folded, i).length;
        if (i > start) words.push_back(std::string_view(folded).substr(start, i - start));
    }
    // A shorter text is taken whole; with 10 words and a tail of 4, joining starts at index 6.
    const std::size_t from = words.size() > tail ? words.size() - tail : 0;
    std::string joined;
    for (std::size_t w = from; w < words.size(); ++w) {
        if (!joined.empty()) joined += ' ';
        joined += words[w];
    }
    if (joined.empty()) return false;
    for (auto phrase : read)
        if (joined.find(phrase) != std::string::npos) return true;
    static const text::Regex verseNumber(R"(\bverse?\s+\d)");
    return verseNumber.contains(joined);
}

} // namespace kelvane
