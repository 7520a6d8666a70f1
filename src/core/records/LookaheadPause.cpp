#include "core/records/LookaheadPause.hpp"

#include <unicode/uchar.h>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string LookaheadPause::clean(const std::optional<std::string>& name)
{
    std::string kept;
    if (name) {
        // Invisible characters (line breaks, tabs, zero-width joiners, soft hyphens) would make
        // the name in the log and on the pages look different from what was typed.
        for (char32_t c : text::toCodePoints(*name)) {
            auto category = u_charType(static_cast<UChar32>(c));
            if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) continue;
            text::appendUTF8(kept, c);
        }
    }
    auto trimmed = text::trim(kept);
    if (trimmed.empty()) return "API";
    return std::string(text::prefixGraphemes(trimmed, maxFrom));
}

namespace {

constexpr auto lookaheadPauseFields =
    std::make_tuple(json::field("pausiert", &LookaheadPause::paused), json::field("seit", &LookaheadPause::since),
                    json::field("von", &LookaheadPause::by));

} // namespace

void to_json(JSON& j, const LookaheadPause& v) { json::putFields(j, v, lookaheadPauseFields); }
void from_json(const JSON& j, LookaheadPause& v) { v = json::readFields(j, lookaheadPauseFields); }

} // namespace kelvane
