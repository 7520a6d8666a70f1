#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One decided change of the person at the microphone, with its timing, for the status pages.
struct VideoSprecherWechselInfo {
    // Seconds since 1970.
    double uebergabeT = 0;
    double entschiedenT = 0;
    // On the session's audio time line.
    double uebergabeAudio = 0;
    // Seconds of audio from the handover to the decision, never negative.
    double dauer = 0;
    std::string von;
    std::string zu;
    // The first sentence after the handover.
    std::optional<std::int64_t> satz;
    // The change was decided before that sentence was voiced.
    std::optional<bool> rechtzeitig;
    // Rejected because the gender heard in the voice contradicted the picture.
    bool veto = false;

    bool operator==(const VideoSprecherWechselInfo&) const = default;
};

void to_json(JSON& j, const VideoSprecherWechselInfo& w);
void from_json(const JSON& j, VideoSprecherWechselInfo& w);

} // namespace kelvane
