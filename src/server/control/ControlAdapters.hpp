#pragma once

// What the web server needs of the show-control adapters (OSC, RossTalk, Vuvezivir): their
// settings in force, applying new ones, their status and a self-test per adapter. The
// engine makes the adapters each time it starts the server and hands them over in
// LiveServerConfig::controlAdapters; without them the control-adapter routes do not exist.
//
// An implementation is an actor: its operations run one at a time and are awaited.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/util/JSONFwd.hpp"
#include "server/control/ControlSettings.hpp"

namespace kelvane {

class SessionStatusController;

enum class ControlAdapterKind { osc, rosstalk, vuvezivir };

template <> struct json::EnumNames<ControlAdapterKind> {
    static constexpr std::array<std::pair<ControlAdapterKind, std::string_view>, 3> table{{
        {ControlAdapterKind::osc, "osc"},
        {ControlAdapterKind::rosstalk, "rosstalk"},
        {ControlAdapterKind::vuvezivir, "vuvezivir"},
    }};
};

// One command an adapter received, as it was noted.
struct ControlLogLine {
    // Seconds since 1970.
    double t = 0;
    std::string text;
    bool operator==(const ControlLogLine&) const = default;
};

struct ControlAdapterStatus {
    bool enabled = false;
    bool running = false;
    // The port the listener is bound to.
    std::optional<std::int64_t> port;
    // Short German description.
    std::string detail;
    // Oldest first.
    std::vector<ControlLogLine> lastCommands;
    std::optional<std::string> lastError;
    bool operator==(const ControlAdapterStatus&) const = default;
};

struct ControlAdaptersStatus {
    ControlAdapterStatus osc;
    ControlAdapterStatus rosstalk;
    ControlAdapterStatus vuvezivir;
    bool operator==(const ControlAdaptersStatus&) const = default;
};

void to_json(JSON& j, const ControlLogLine& v);
void from_json(const JSON& j, ControlLogLine& v);
void to_json(JSON& j, const ControlAdapterStatus& v);
void from_json(const JSON& j, ControlAdapterStatus& v);
void to_json(JSON& j, const ControlAdaptersStatus& v);
void from_json(const JSON& j, ControlAdaptersStatus& v);

class ControlAdapters {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~ControlAdapters() = default;

    virtual Task<ControlSettings> currentSettings() = 0;
    // Puts settings that merging() accepted into force, restarting the adapters whose part
    // changed; does not fail.
    virtual Task<void> apply(ControlSettings settings) = 0;
    virtual Task<ControlAdaptersStatus> status() = 0;
    // A German result text; a refusal is a ControlError, other failures pass as they are.
    virtual Task<std::string> test(ControlAdapterKind kind) = 0;
    // Follows the session's state, to send status out; the default follows nothing.
    virtual Task<void> observe(std::shared_ptr<SessionStatusController> session);
    // Stops every adapter; afterwards nothing listens. The default has nothing to stop.
    virtual Task<void> stop();
};

using ControlAdaptersPtr = std::shared_ptr<ControlAdapters>;

} // namespace kelvane
