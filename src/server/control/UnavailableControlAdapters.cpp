/*
 * Keeps the control settings and answers status queries from them, without opening a port or
 * starting a listener. apply replaces the settings whole, currentSettings returns a copy, and
 * status combines the enabled switches with the stopped_ flag. A self-test ends in an exception.
 */
#include "server/control/UnavailableControlAdapters.hpp"

#include <optional>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControlError.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The configured port appears only for an adapter that is switched on. One that is off reads "aus"
// and leaves the port at its default.
ControlAdapterStatus unavailableAdapterStatus(bool enabled, std::optional<std::int64_t> port)
{
    ControlAdapterStatus status;
    status.enabled = enabled;
    status.running = false;
    if (enabled) {
        status.port = port;
        status.detail = UnavailableControlAdapters::detailText;
    } else {
        status.detail = "aus";
    }
    return status;
}

} // namespace

UnavailableControlAdapters::UnavailableControlAdapters(asio::any_io_executor executor)
    : strand_(asio::make_strand(std::move(executor)))
{
}

UnavailableControlAdapters::Task<ControlSettings> UnavailableControlAdapters::currentSettings()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    co_return settings_;
}

UnavailableControlAdapters::Task<void> UnavailableControlAdapters::apply(ControlSettings settings)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    settings_ = std::move(settings);
}

UnavailableControlAdapters::Task<ControlAdaptersStatus> UnavailableControlAdapters::status()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    ControlAdaptersStatus status;
    // Once stopped_ is set all three read as off, though settings_ still holds the switches.
    status.osc = unavailableAdapterStatus(settings_.oscEnabled && !stopped_, settings_.oscPort);
    status.rosstalk = unavailableAdapterStatus(settings_.rossTalkEnabled && !stopped_, settings_.rossTalkPort);
    status.vuvezivir = unavailableAdapterStatus(settings_.vuvezivirEnabled && !stopped_, std::nullopt);
    co_return status;
}

UnavailableControlAdapters::Task<std::string> UnavailableControlAdapters::test(ControlAdapterKind kind)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    const char* name = kind == ControlAdapterKind::osc        ? "OSC"
                       : kind == ControlAdapterKind::rosstalk ? "RossTalk"
                                                              : "Vuvezivir";
    // No text is ever returned; the caller gets the exception when it awaits the task.
    throw ControlError::unsupported(name);
}

// The controller is dropped at once, as nothing here depends on a session.
UnavailableControlAdapters::Task<void> UnavailableControlAdapters::observe(LiveSessionControllerPtr) { co_return; }

UnavailableControlAdapters::Task<void> UnavailableControlAdapters::stop()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    // apply does not clear this flag, so settings stored later still read as off in status.
    stopped_ = true;
}

} // namespace kelvane
