#pragma once

// The live session as the show-control adapters drive it.

#include <memory>

#include "core/control/ControlTarget.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionStatusController.hpp"

namespace kelvane {

class SessionControlTarget final : public ControlTarget {
public:
    // The three roles it drives, taken from the session where its whole type is known, so that
    // this side needs none of the session's other roles.
    template <class Session> explicit SessionControlTarget(const std::shared_ptr<Session>& session)
        : control_(session), glossary_(session), status_(session)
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
