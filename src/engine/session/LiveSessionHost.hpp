#pragma once

// The session's half of an area's seam: the operations every seam shares, forwarded to the
// session. An area's glue file (LiveSession<Area>.cpp) derives its host from this and adds
// that area's own operations. Included only by the session's own files.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/seam/SessionHost.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

template <class Interface> class LiveSessionHost : public Interface {
public:
    explicit LiveSessionHost(LiveSession& session) : session_(session) {}

    void note(LogLevel level, std::string message) override { session_.note(level, std::move(message)); }
    double now() const override { return session_.now(); }
    const AppSettings& settings() const override { return session_.settings(); }
    void saveSettings(const std::function<void(AppSettings&)>& change) override { session_.saveSettings(change); }
    void storeSettings(const std::function<void(AppSettings&)>& change) override { session_.storeSettings(change); }
    void systemHint(const std::string& kind, std::optional<std::string> text) override
    {
        session_.systemHint(kind, std::move(text));
    }

protected:
    LiveSession& session_;
};

} // namespace kelvane
