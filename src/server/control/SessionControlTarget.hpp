#pragma once

// The live session as the show-control adapters drive it.

#include "core/control/ControlTarget.hpp"
#include "core/control/LiveSessionControllerFwd.hpp"

namespace kelvane {

class SessionControlTarget final : public ControlTarget {
public:
    explicit SessionControlTarget(LiveSessionControllerPtr controller) : controller_(std::move(controller)) {}

    // "voice" is refused (ControlError unsupported); a glossary term already present, without
    // regard to case, is not added twice.
    Task<void> perform(ControlCommand command) override;
    Task<SessionInfo> status() override;

private:
    LiveSessionControllerPtr controller_;
};

} // namespace kelvane
