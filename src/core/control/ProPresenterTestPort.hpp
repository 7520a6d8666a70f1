#pragma once

#include <cstdint>
#include <optional>

#include "core/control/ProPresenterTestResult.hpp"

namespace kelvane {

// A connection test never connects to a port outside 1 … 65535: the refusal it reports
// instead, or none when the port is usable.
std::optional<ProPresenterTestResult> refusedTestPort(std::int64_t port);

} // namespace kelvane
