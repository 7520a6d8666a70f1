/*
 * Makes a toggle concrete, then performs the command.
 */
#include "core/control/ControlTarget.hpp"

namespace kelvane {

ControlTarget::Task<ControlCommand> ControlTarget::execute(ControlCommand command)
{
    if (command.kind == ControlCommand::Kind::toggleLive || command.kind == ControlCommand::Kind::toggleSong) {
        const SessionInfo current = co_await status();
        command = command.resolved(current);
    }
    // Passes a copy, so the resolved command is still there to return.
    co_await perform(command);
    co_return command;
}

} // namespace kelvane
