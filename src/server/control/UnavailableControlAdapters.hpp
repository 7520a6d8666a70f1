#pragma once

// The show-control adapters while OSC, RossTalk and Vuvezivir are not built: the settings
// are kept (so the admin page edits them and the engine stores them in control-adapters.json),
// but nothing listens. The status says so for every adapter that is switched on, and a
// self-test is refused ("OSC wird noch nicht unterstützt").
//
// An actor on its own strand, like the adapters it stands in for.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include "server/control/ControlAdapters.hpp"

namespace kelvane {

class UnavailableControlAdapters final : public ControlAdapters {
public:
    static constexpr const char* detailText = "nicht verfügbar in dieser Version";

    explicit UnavailableControlAdapters(boost::asio::any_io_executor executor);

    Task<ControlSettings> currentSettings() override;
    Task<void> apply(ControlSettings settings) override;
    Task<ControlAdaptersStatus> status() override;
    Task<std::string> test(ControlAdapterKind kind) override;
    Task<void> observe(LiveSessionControllerPtr controller) override;
    Task<void> stop() override;

private:
    boost::asio::strand<boost::asio::any_io_executor> strand_;
    // On the strand.
    ControlSettings settings_;
    bool stopped_ = false;
};

} // namespace kelvane
