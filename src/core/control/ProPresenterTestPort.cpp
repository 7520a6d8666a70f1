/*
 * Range check to run before a connection test.
 */
#include "core/control/ProPresenterTestPort.hpp"

namespace kelvane {

std::optional<ProPresenterTestResult> refusedTestPort(std::int64_t port)
{
    // 1 and 65535 pass, 0 and 65536 are refused; ok keeps its default false.
    if (port >= 1 && port <= 65535) return std::nullopt;
    ProPresenterTestResult refused;
    refused.error = "Port muss zwischen 1 und 65535 liegen";
    return refused;
}

} // namespace kelvane
