#pragma once

// The running order of the service: set and read it, and what the graphics desk reports as
// shown. The defaults answer as a session without a running order: empty reads, refused writes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/running_order/RunningOrder.hpp"

namespace kelvane {

class RunningOrderController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    struct RunningOrderSet {
        RunningOrder runningOrder;
        std::vector<std::string> warnings;
    };

    virtual ~RunningOrderController() = default;

    virtual Task<RunningOrder> runningOrder();
    // Parses, stores and passes on a running order; RunningOrder::Error for invalid input.
    virtual Task<RunningOrderSet> setRunningOrder(Bytes json);
    // Marks an entry (or one of its parts) as shown; the identifiers marked so far.
    virtual Task<std::vector<std::string>> runningOrderShown(std::string id, std::optional<std::string> partID,
                                                             std::optional<double> t);
    // The entries shown on screen, as the cue coordinator keeps them.
    virtual Task<std::vector<std::string>> runningOrderShownList();
    virtual Task<std::vector<std::string>> runningOrderWarnings();
};

using RunningOrderControllerPtr = std::shared_ptr<RunningOrderController>;

} // namespace kelvane
