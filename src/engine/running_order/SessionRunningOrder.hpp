#pragma once

// The running order of the service: imported through the API, kept in ablauf.json beside the
// settings, and the entries shown on screen. It is the session's RunningOrderController in the
// session's role table: each role operation enters the session's strand first. The session
// holds it; it sees the session only through its seam (Host), on the session's strand.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleReference.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/running_order/RunningOrderStore.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class BibleStore;
class CueCoordinator;
struct PreparedVerse;

class SessionRunningOrder : public RunningOrderController {
public:
    // What the running order asks of the session beyond the shared operations.
    struct Host : SessionHost {
        // None while the session has no Bible store.
        virtual std::shared_ptr<BibleStore> bibles() const = 0;
        // None before the session's first prepare().
        virtual std::shared_ptr<CueCoordinator> cueCoordinator() = 0;
        // Makes the verses ready for the quotation detection; `origin` names them in the log.
        virtual void prepareVerses(const std::vector<BibleReference>& references, const std::string& origin) = 0;
        // The readings' slide texts into the slide context; how many were added.
        virtual std::size_t joinSlideVerses(std::vector<PreparedVerse> verses) = 0;
        // An entry shown on screen, into the running service's recording (none: nothing).
        virtual void recordShown(const std::string& id, const std::optional<std::string>& part,
                                 std::optional<double> t) = 0;
        // A shown entry, for the speaker recognition by picture.
        virtual void noteShownEntry(const RunningOrder::Entry& entry) = 0;
    };

    // `settingsURL`: ablauf.json lies beside it. `executor`: the session's strand, where the
    // role operations run.
    SessionRunningOrder(Host& host, std::filesystem::path settingsURL, boost::asio::any_io_executor executor);
    SessionRunningOrder(const SessionRunningOrder&) = delete;
    SessionRunningOrder& operator=(const SessionRunningOrder&) = delete;

    // The role, from any executor.
    Task<RunningOrder> runningOrder() override;
    Task<RunningOrderSet> setRunningOrder(Bytes json) override;
    Task<std::vector<std::string>> runningOrderShown(std::string id, std::optional<std::string> part,
                                                     std::optional<double> t) override;
    Task<std::vector<std::string>> runningOrderShownList() override;
    Task<std::vector<std::string>> runningOrderWarnings() override;

    // On the strand: the store, read on first use.
    RunningOrderStore& store();

private:
    Host& host_;
    const std::filesystem::path settingsURL_;
    const boost::asio::any_io_executor executor_;
    std::optional<RunningOrderStore> store_;
};

} // namespace kelvane
