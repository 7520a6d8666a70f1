// The stage-picture speaker recognition settings (crops, face boxes, the multiview grid) as
// they come from settings.json or an admin page: decoded strictly, written and read back.

#include "FuzzSupport.hpp"
#include "core/settings/VideoSpeakerSettings.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const JSON parsed = JSON::parse(fuzz::text(data, size), nullptr, false);
    if (parsed.is_discarded()) return 0;
    VideoSpeakerSettings changed;
    if (changed.apply(parsed)) fuzz::check(changed.clamped() == changed, "a change left a value out of its range");
    fuzz::check(json::decode<VideoSpeakerSettings>(json::encode(changed)) == changed,
                "a changed block reads back differently");

    VideoSpeakerSettings settings;
    try {
        settings = json::decode<VideoSpeakerSettings>(parsed);
    } catch (const DecodeError&) {
        return 0;
    }
    const JSON written = json::encode(settings);
    fuzz::check(json::decode<VideoSpeakerSettings>(written) == settings, "speaker settings read back differently");
    return 0;
}
