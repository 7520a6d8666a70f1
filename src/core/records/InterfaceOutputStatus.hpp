#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/InterfaceLine.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of the audio-interface output for the user interface, the web admin and the API.
// Reading is strict, unlike the interface-output settings.
struct InterfaceOutputStatus {
    enum class State { off, waiting, missing, paused, running };

    bool enabled = false;
    // Language code of the main line, or "original".
    std::string language;
    std::string languageName;
    std::string deviceUID;
    std::string deviceName;
    // Code and label of the main line's channel choice.
    std::string channels;
    std::string channelsTitle;
    double gainDb = 0;
    State state = State::off;
    std::string stateText;
    std::int64_t deviceChannels = 0;
    std::optional<double> latency;
    std::optional<double> latencyFromStream;
    std::optional<double> deviceLatency;
    std::int64_t underruns = 0;
    std::optional<std::string> error;
    // The lines after the main line; an empty list is written as [].
    std::optional<std::vector<InterfaceLine>> extras;

    bool operator==(const InterfaceOutputStatus&) const = default;
};

template <> struct json::EnumNames<InterfaceOutputStatus::State> {
    using State = InterfaceOutputStatus::State;
    static constexpr std::array<std::pair<State, std::string_view>, 5> table{{
        {State::off, "off"},
        {State::waiting, "waiting"},
        {State::missing, "missing"},
        {State::paused, "paused"},
        {State::running, "running"},
    }};
};

void to_json(JSON& j, const InterfaceOutputStatus& v);
void from_json(const JSON& j, InterfaceOutputStatus& v);

} // namespace kelvane
