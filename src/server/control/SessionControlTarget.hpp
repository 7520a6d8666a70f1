#pragma once

// The live session as the show-control adapters drive it.

#include <memory>

#include "core/control/ControlTarget.hpp"
#include "core/control/ControllerRoles.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionStatusController.hpp"

namespace kelvane {

class SessionControlTarget final : public ControlTarget {
public:
    // The three roles it drives, each from the object that answers it in the session's table.
    explicit SessionControlTarget(const ControllerRoles& roles)
        : control_(roles.get<SessionControlController>()), glossary_(roles.get<GlossaryController>()),
          status_(roles.get<SessionStatusController>())
    {
    }

    // "voice" is refused (ControlError unsupported); a glossary term already present, without
    // regard to case, is not added twice.
    Task<void> perform(ControlCommand command) override;
    Task<SessionInfo> status() override;

private:
    std::shared_ptr<SessionControlController> control_;
    std::shared_ptr<GlossaryController> glossary_;
    std::shared_ptr<SessionStatusController> status_;
};

} // namespace kelvane
