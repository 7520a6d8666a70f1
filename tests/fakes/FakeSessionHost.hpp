#pragma once

// The shared half of every session area's fake host: a settings value in memory, the log
// lines and hints as the area wrote them, and a manual clock. An area's fake derives from
// FakeSessionHost<ThatArea::Host> and adds that seam's own operations.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/LogLine.hpp"
#include "core/settings/AppSettings.hpp"
#include "engine/seam/SessionHost.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane::test {

template <class Interface> class FakeSessionHost : public Interface {
public:
    void note(LogLevel level, std::string message) override { log.push_back(LogLine{clock.now(), level, message}); }
    double now() const override { return clock.now(); }
    const AppSettings& settings() const override { return current; }
    void saveSettings(const std::function<void(AppSettings&)>& change) override
    {
        change(current);
        ++saves;
    }
    void storeSettings(const std::function<void(AppSettings&)>& change) override { saveSettings(change); }
    void systemHint(const std::string& kind, std::optional<std::string> text) override
    {
        if (text)
            hints[kind] = *text;
        else
            hints.erase(kind);
    }

    // Whether a line containing `part` was logged.
    bool logged(const std::string& part) const
    {
        for (const auto& line : log)
            if (line.message.find(part) != std::string::npos) return true;
        return false;
    }

    ManualClock clock;
    AppSettings current;
    int saves = 0;
    std::vector<LogLine> log;
    std::map<std::string, std::string> hints;
};

} // namespace kelvane::test
