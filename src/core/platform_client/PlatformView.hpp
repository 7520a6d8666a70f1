#pragma once

// What the online-sending card shows of the online-sending model: a copy taken on the model's
// strand, with the model's clock at that moment so that a view can tell how long a lost link
// has been away without a clock of its own.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform_client/GateMode.hpp"
#include "core/platform_client/PlatformMessage.hpp"
#include "core/platform_client/PlatformSpeaker.hpp"
#include "core/platform_client/PlatformStatus.hpp"
#include "core/platform_client/ScheduleEvent.hpp"
#include "core/platform_client/TempoSetting.hpp"

namespace kelvane {

enum class PlatformPath { local, online };

struct PlatformPhase {
    enum class Kind { disconnected, error, off, connects, running };
    Kind art = Kind::off;
    // disconnected: the first moment of this loss.
    double since = 0;
    // error: the text for the operator.
    std::string text;

    static PlatformPhase off() { return {}; }
    static PlatformPhase connects() { return {Kind::connects, 0, {}}; }
    static PlatformPhase running() { return {Kind::running, 0, {}}; }
    static PlatformPhase disconnected(double since) { return {Kind::disconnected, since, {}}; }
    static PlatformPhase error(std::string text) { return {Kind::error, 0, std::move(text)}; }
    bool operator==(const PlatformPhase&) const = default;
};

struct PlatformSentence {
    std::string language;
    std::string text;
    bool operator==(const PlatformSentence&) const = default;
};

struct PlatformView {
    PlatformPath path = PlatformPath::local;
    PlatformPhase phase;
    bool active = false;
    std::optional<PlatformStatus> status;
    // The platform's watchdog warning: its kind and text.
    std::optional<std::pair<std::string, std::string>> guard;
    std::optional<ScheduleNotice> endBald;
    // Seconds since 1970.
    std::optional<double> extendedUntil;
    std::optional<ScheduleEvent> event;
    bool scheduleAutostart = true;
    GateMode gateMode = GateMode::auto_;
    TempoSetting tempo;
    std::vector<PlatformSentence> lastSentences;
    std::optional<std::string> listenersURL;
    std::optional<std::string> listenersDisplay;
    std::optional<std::string> notice;
    bool interpreter = false;
    std::vector<PlatformSpeaker> speaker;
    std::string activeSpeaker{PlatformSpeaker::automatic};
    // The model's clock when the copy was taken, seconds since 1970.
    double now = 0;
    bool operator==(const PlatformView&) const = default;
};

} // namespace kelvane
