#pragma once

// The one record that configures the show-control adapters (OSC with its status target,
// RossTalk, the Vuvezivir buttons, further senders). Its JSON form is the content of
// control-adapters.json, the body of the control-adapter settings route and the state of the
// history area "zugaenge": all eleven keys, each required with its own JSON type.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"
#include "server/control/ControlSender.hpp"
#include "server/control/VuvezivirButton.hpp"

namespace kelvane {

struct ControlSettings {
    bool oscEnabled = false;
    std::int64_t oscPort = 9000;
    // Empty: no status messages.
    std::string oscStatusHost;
    std::int64_t oscStatusPort = 9001;
    bool rossTalkEnabled = false;
    std::int64_t rossTalkPort = 7788;
    bool vuvezivirEnabled = false;
    // As the user typed it; see VuvezivirPush::baseURL.
    std::string vuvezivirBaseURL;
    std::int64_t vuvezivirPage = 1;
    std::vector<VuvezivirButton> vuvezivirButtons;
    std::vector<std::string> allowedSenders;

    bool operator==(const ControlSettings&) const = default;

    // These settings with the keys of a (partial) JSON object laid over them, then checked.
    // Throws the parser's DecodeError for text that is no JSON, ControlError "JSON-Objekt
    // erwartet" for JSON that is no object, the decoder's DecodeError for a value of the
    // wrong type or null, and what validate() throws. The receiver stays unchanged.
    ControlSettings merging(std::string_view json) const;
    // The first broken rule: ports in 1 … 65535 and not 8765, page ≥ 1, a usable Vuvezivir
    // address while Vuvezivir is on (VuvezivirError), buttons at row and column ≥ 0 with a
    // known role.
    void validate() const;
    // Loopback always; else the first match among the trimmed allowedSenders, the status host
    // and the Vuvezivir host: "*" any sender, an entry ending in "." or ":" a prefix, any
    // other entry the exact host text. A sender without host text is refused.
    bool allowsSender(const ControlSender& sender) const;
};

void to_json(JSON& j, const ControlSettings& v);
void from_json(const JSON& j, ControlSettings& v);

} // namespace kelvane
