/*
 * Cuts the session's status log down to its newest lines.
 */
#include "core/control/LiveSessionController.hpp"

#include <algorithm>

namespace kelvane {

LiveSessionController::Task<std::vector<LogLine>> LiveSessionController::recentLog(std::int64_t limit)
{
    auto withLog = co_await statusWithLog();
    auto& lines = withLog.log;
    // A negative limit counts as 0: of 10 lines, limit 3 drops the first 7, limit -1 drops all.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    if (lines.size() > keep) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
    // lines is a reference, so without the move the vector would be copied.
    co_return std::move(lines);
}

} // namespace kelvane
