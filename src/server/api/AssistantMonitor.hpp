#pragma once

// What the operator sees of the outside tools and assistants that use the API: the open
// stream and socket connections, the last running order received and the last entry
// reported as shown. Every field is changed under `mutex`; `version` rises with each change.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/control/Role.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct AssistantMonitor {
    struct Connection {
        // "sse" or "ws".
        std::string art;
        Role role = Role::read;
        // The request carried a token itself.
        bool token = false;
        double since = 0;
    };
    struct Shown {
        std::string id;
        std::optional<std::string> part;
        double at = 0;
        std::optional<double> t;
    };

    mutable std::mutex mutex;
    std::map<std::int64_t, Connection> connections;
    std::int64_t next = 1;
    std::optional<double> runningOrderAt;
    std::int64_t runningOrderEntries = 0;
    std::vector<std::string> runningOrderWarnings;
    std::optional<Shown> lastShown;
    std::int64_t shownCount = 0;
    std::uint64_t version = 0;

    // Adds a connection; its number.
    std::int64_t connect(Connection connection)
    {
        std::lock_guard lock(mutex);
        const std::int64_t n = next++;
        connections[n] = std::move(connection);
        ++version;
        return n;
    }
    // A number that is not connected changes nothing.
    void disconnect(std::int64_t n)
    {
        std::lock_guard lock(mutex);
        if (connections.erase(n) > 0) ++version;
    }
    std::size_t connectionCount() const
    {
        std::lock_guard lock(mutex);
        return connections.size();
    }
    // A running order was received through the API at `now`.
    void runningOrderReported(std::int64_t entries, std::vector<std::string> warnings, double now);
    // An entry was reported as shown, at the client's time `t`, received at `now`.
    void shownReported(std::string id, std::optional<std::string> part, std::optional<double> t, double now);
    std::uint64_t currentVersion() const
    {
        std::lock_guard lock(mutex);
        return version;
    }
    // The connections (earliest first), their token count and the running-order feedback,
    // as one consistent picture.
    JSON statusObject() const;
};

} // namespace kelvane
