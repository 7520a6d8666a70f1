#pragma once

// What the application sends on the sender link besides the audio: its address and the control
// messages. Each builder returns the bytes of one compact JSON message with sorted keys.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/url/url.hpp>

#include "core/platform_client/GateMode.hpp"
#include "core/platform_client/ScheduleEvent.hpp"
#include "core/platform_client/TempoSetting.hpp"

namespace kelvane {

class PlatformMessages {
public:
    PlatformMessages() = delete;

    static std::string start(const std::optional<std::string>& source,
                             const std::optional<std::vector<std::string>>& targets,
                             const std::optional<std::string>& speaker, const std::optional<ScheduleEvent>& schedule,
                             const std::optional<std::vector<std::string>>& audio);
    // Built once; the same bytes every time.
    static const std::string& stop();
    static const std::string& ping();
    static std::string tempo(const TempoSetting& control);
    // The first 64 graphemes of the id.
    static std::string speaker(std::string_view id);
    static std::string tor(GateMode mode);
    // The peak, 0 to 1, rounded to four places; 0 for anything not finite or negative.
    static std::string level(double peak);
    // 30 when asked for 30, else 15.
    static std::string extend(int minutes);

    // The code when it has the form of a platform source code ("de", "pt-BR"); so "auto" is
    // never sent as a source.
    static std::optional<std::string> quellCode(std::string_view code);
    // wss (ws for an http base) with the path /ws/mac-sender and no query.
    static std::optional<boost::urls::url> address(const boost::urls::url& basis);
};

} // namespace kelvane
