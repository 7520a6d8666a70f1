#include "core/records/VorausschauPause.hpp"

#include <unicode/uchar.h>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::string VorausschauPause::clean(const std::optional<std::string>& name)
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
    return std::string(text::prefixGraphemes(trimmed, maxVon));
}

namespace {

constexpr auto vorausschauPauseFields =
    std::make_tuple(json::field("pausiert", &VorausschauPause::pausiert), json::field("seit", &VorausschauPause::seit),
                    json::field("von", &VorausschauPause::von));

} // namespace

void to_json(JSON& j, const VorausschauPause& v) { json::putFields(j, v, vorausschauPauseFields); }
void from_json(const JSON& j, VorausschauPause& v) { v = json::readFields(j, vorausschauPauseFields); }

} // namespace kelvane
