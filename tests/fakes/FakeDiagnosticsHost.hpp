#pragma once

// The diagnostics upload's seam for tests: the session's log as the test sets it.

#include <vector>

#include "core/records/LogLine.hpp"
#include "engine/diagnostics/SessionDiagnostics.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeDiagnosticsHost final : public FakeSessionHost<SessionDiagnostics::Host> {
public:
    std::vector<LogLine> recentLog() const override { return recent; }

    std::vector<LogLine> recent;
};

} // namespace kelvane::test
