#pragma once

// What the show-control adapters drive: the live session through SessionControlTarget, a
// recording fake in the tests.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "core/control/ControlCommand.hpp"
#include "core/records/SessionInfo.hpp"

namespace kelvane {

class ControlTarget {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~ControlTarget() = default;

    // May throw a ControlError for a command the target does not carry out.
    virtual Task<void> perform(ControlCommand command) = 0;
    // Never fails.
    virtual Task<SessionInfo> status() = 0;

    // The two toggles are resolved against status() first (asked once, and only for them);
    // returns the command that was performed. Errors of perform() pass through.
    Task<ControlCommand> execute(ControlCommand command);
};

using ControlTargetPtr = std::shared_ptr<ControlTarget>;

} // namespace kelvane
