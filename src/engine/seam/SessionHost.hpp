#pragma once

// What every area of the live session sees of the session, whatever else its own seam adds:
// the log, the clock, the settings and the system hints. An area's seam (`Host` in its
// header) extends this with the few operations that area needs; the session implements it in
// the area's glue file, and tests hand the area a fake (tests/fakes/FakeSessionHost.hpp).
//
// Every operation runs on the engine strand, as the area's own operations do.

#include <functional>
#include <optional>
#include <string>

#include "core/records/LogLevel.hpp"

namespace kelvane {

struct AppSettings;

class SessionHost {
public:
    virtual ~SessionHost() = default;

    virtual void note(LogLevel level, std::string message) = 0;
    // Seconds since the epoch, on the session's clock (a manual one in tests).
    virtual double now() const = 0;
    virtual const AppSettings& settings() const = 0;
    // Copy, change, save, put back; a failed save keeps the change in memory and logs once.
    virtual void saveSettings(const std::function<void(AppSettings&)>& change) = 0;
    // As saveSettings(), for a change someone asked for and waits to hear of: a failed save
    // throws (WriteError) and keeps nothing, so what the asker is shown is what the next start has.
    virtual void storeSettings(const std::function<void(AppSettings&)>& change) = 0;
    // Sets the hint of `kind` (a warning line when it is new) or, with none, clears it.
    virtual void systemHint(const std::string& kind, std::optional<std::string> text) = 0;
};

} // namespace kelvane
