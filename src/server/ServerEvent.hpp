#pragma once

#include <memory>
#include <string>
#include <variant>

#include "core/pipeline/PipelineEvent.hpp"
#include "core/pipeline/SessionInfo.hpp"

namespace kelvane {

// What the broadcaster hands to every event connection.
struct ServerEvent {
    struct Status {
        SessionInfo value;
    };
    // A complete JSON message text made by its sender (the coupling hub), passed on unchanged.
    struct Zeile {
        std::string text;
    };
    struct Reload {};

    std::variant<PipelineEvent, Status, Zeile, Reload> value;
};

// One event, made once and shared by every subscriber's buffer.
using SharedServerEvent = std::shared_ptr<const ServerEvent>;

} // namespace kelvane
