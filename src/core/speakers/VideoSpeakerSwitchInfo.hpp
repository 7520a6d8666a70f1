#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One decided change of the person at the microphone, with its timing, for the status pages.
struct VideoSpeakerSwitchInfo {
    // Seconds since 1970.
    double handoverT = 0;
    double decidedT = 0;
    // On the session's audio time line.
    double handoverAudio = 0;
    // Seconds of audio from the handover to the decision, never negative.
    double duration = 0;
    std::string from;
    std::string zu;
    // The first sentence after the handover.
    std::optional<std::int64_t> sentence;
    // The change was decided before that sentence was voiced.
    std::optional<bool> inTime;
    // Rejected because the gender heard in the voice contradicted the picture.
    bool veto = false;

    bool operator==(const VideoSpeakerSwitchInfo&) const = default;
};

void to_json(JSON& j, const VideoSpeakerSwitchInfo& w);
void from_json(const JSON& j, VideoSpeakerSwitchInfo& w);

} // namespace kelvane
