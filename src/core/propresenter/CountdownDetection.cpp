#include "core/propresenter/CountdownDetection.hpp"

#include <cmath>
#include <limits>

#include "core/running_order/RunningOrder.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// A value that makes no whole number of seconds is no countdown of ours.
std::optional<std::int64_t> countdownCeiling(double seconds)
{
    if (!std::isfinite(seconds)) return std::nullopt;
    const double up = std::ceil(seconds);
    if (up < -9.0e15 || up > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(up);
}

std::optional<CountdownState> timerState(const ProPresenterTimer& timer, double now)
{
    if (!timer.seconds) return std::nullopt;
    const auto rest = countdownCeiling(*timer.seconds);
    if (!rest) return std::nullopt;
    return CountdownState{timer.name, *rest, timer.running(), "timer", now};
}

} // namespace

bool CountdownDetection::isCountdownName(std::string_view name)
{
    std::string folded = text::lower(RunningOrder::fold(name));
    std::erase(folded, ' ');
    return folded.find("countdown") != std::string::npos || folded.find("vorlauf") != std::string::npos;
}

std::optional<CountdownState> CountdownDetection::update(const std::optional<std::vector<ProPresenterTimer>>& timers,
                                                         const std::optional<Video>& video, double now)
{
    std::optional<CountdownState> videoCandidate;
    if (!video || !isCountdownName(video->name) || !video->duration || !video->time) {
        video_.reset();
    } else {
        bool playing = false;
        if (video_ && video_->name == video->name) {
            const bool moved = std::abs(*video->time - video_->time) >= 0.2;
            if (!moved && now - video_->at < 1.5 && video_->running) {
                playing = true;
            } else {
                playing = moved;
                video_ = SeenVideo{video->name, *video->time, now, moved};
            }
        } else {
            video_ = SeenVideo{video->name, *video->time, now, false};
        }
        if (const auto rest = countdownCeiling(*video->duration - *video->time)) {
            CountdownState state{video->name, *rest, playing, "video", now};
            if (playing) return state;
            videoCandidate = std::move(state);
        }
    }

    static const std::vector<ProPresenterTimer> none;
    const auto& list = timers ? *timers : none;
    std::vector<const ProPresenterTimer*> named;
    for (const auto& t : list)
        if (isCountdownName(t.name)) named.push_back(&t);
    for (const auto* t : named) {
        if (!t->running()) continue;
        if (auto state = timerState(*t, now)) return state;
        break;
    }
    for (const auto& t : list) {
        if (!t.running()) continue;
        bool countsDown = t.countdown.value_or(false);
        if (auto kind = timerKinds.find(text::upper(t.uuid)); kind != timerKinds.end()) countsDown = kind->second;
        if (!countsDown) continue;
        if (auto state = timerState(t, now)) return state;
        break;
    }
    if (videoCandidate) return videoCandidate;
    if (!named.empty()) return timerState(*named.front(), now);
    return std::nullopt;
}

} // namespace kelvane
