// The stage-picture speaker recognition settings (crops, face boxes, the multiview grid) as
// they come from settings.json or an admin page: decoded strictly, written and read back.

#include "FuzzSupport.hpp"
#include "core/settings/VideoSprecherSettings.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const JSON parsed = JSON::parse(fuzz::text(data, size), nullptr, false);
    if (parsed.is_discarded()) return 0;
    VideoSprecherSettings changed;
    if (changed.apply(parsed)) fuzz::check(changed.clamped() == changed, "a change left a value out of its range");
    fuzz::check(json::decode<VideoSprecherSettings>(json::encode(changed)) == changed,
                "a changed block reads back differently");

    VideoSprecherSettings settings;
    try {
        settings = json::decode<VideoSprecherSettings>(parsed);
    } catch (const DecodeError&) {
        return 0;
    }
    const JSON written = json::encode(settings);
    fuzz::check(json::decode<VideoSprecherSettings>(written) == settings, "speaker settings read back differently");
    return 0;
}
