#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/CountdownState.hpp"
#include "core/records/Scene.hpp"
#include "core/records/ScreenState.hpp"
#include "core/records/SlideTextSource.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of the ProPresenter link as the pages show it. Its JSON keys are an external
// interface (web pages, API, user interface). A default-constructed status is the initial one.
struct ProPresenterStatus {
    static constexpr std::int64_t standardPort = 1025;

    bool connected = false;
    std::string host;
    std::int64_t port = standardPort;
    std::optional<std::string> playlistName;
    std::optional<std::string> presentationName;
    std::optional<std::int64_t> slideIndex;
    std::optional<std::string> slideText;
    std::optional<SlideTextSource> slideSource;
    std::optional<double> slideConfidence;
    std::vector<std::string> slideReferences;
    std::int64_t preparedCount = 0;
    std::int64_t preparedVerses = 0;
    // Wall-clock seconds since 1970; written as a number.
    std::optional<double> lastContextUpdate;
    std::optional<Scene> autoScene;
    std::optional<std::string> autoSpeakerID;
    bool manualOverride = false;
    std::optional<std::string> lastError;
    std::optional<ScreenState> screen;
    std::optional<CountdownState> countdown;
    std::vector<std::string> timerNames;

    bool operator==(const ProPresenterStatus&) const = default;
};

void to_json(JSON& j, const ProPresenterStatus& v);
void from_json(const JSON& j, ProPresenterStatus& v);

} // namespace kelvane
