#pragma once

// Which countdown the screen shows, from one pass over ProPresenter's timers and the video of
// its presentation layer: a playing countdown video wins over every timer, a running timer
// over a paused video, a paused video over a stopped named timer. It remembers the video's
// last position, because a video counts as playing only once it has moved.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/propresenter/ProPresenterRecords.hpp"
#include "core/records/CountdownState.hpp"

namespace kelvane {

struct CountdownDetection {
    struct Video {
        std::string name;
        std::optional<double> duration;
        std::optional<double> time;
    };

    // Upper-cased timer UUID → counts down; replaced whole by each reading of the kinds.
    std::map<std::string, bool> timerKinds;

    // "countdown" or "vorlauf" in the folded name, blanks removed.
    static bool isCountdownName(std::string_view name);

    // Never changes timerKinds.
    std::optional<CountdownState> update(const std::optional<std::vector<ProPresenterTimer>>& timers,
                                         const std::optional<Video>& video, double now);

private:
    struct SeenVideo {
        std::string name;
        double time = 0;
        double at = 0;
        bool running = false;
    };
    std::optional<SeenVideo> video_;
};

} // namespace kelvane
