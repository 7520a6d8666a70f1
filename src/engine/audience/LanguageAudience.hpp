#pragma once

// Who reads and hears one language, and since when its text has had nobody. An empty field was
// never set (or has been cleared), which the rules tell apart from zero. The session keeps one
// per language: its audience area counts the visitors in, its lanes and status read the counts.

#include <map>
#include <optional>
#include <string>

namespace kelvane {

struct LanguageAudience {
    // Visitors' text pages.
    std::optional<int> readers;
    // Visitors' players with a recent heartbeat; counted from the first heartbeat on.
    std::optional<int> listeners;
    // Visitors' players: client id → last heartbeat.
    std::map<std::string, double> heartbeats;
    std::optional<double> lastHeartbeatAt;
    // Admin pages listening in: client id → last heartbeat.
    std::map<std::string, double> adminHeartbeats;
    std::optional<double> lastAdminHeartbeatAt;
    std::optional<double> textIdleSince;
};

} // namespace kelvane
