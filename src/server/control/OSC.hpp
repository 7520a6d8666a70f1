#pragma once

// The OSC 1.0 codec of the show control: decoding what desks, tablets and button panels send,
// encoding the status bundle. Decoding never fails: what cannot be read is dropped, and a
// bundle delivers the messages that decoded.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/control/OSCMessage.hpp"
#include "server/control/OSCPacket.hpp"

namespace kelvane {

struct OSC {
    // Bundles nest at most this deep; a message inside four nested bundles is not read.
    static constexpr int maxDepth = 3;

    // The messages of one packet in packet order, possibly none; a packet beyond 1 GiB, far past
    // any datagram, gives none.
    static OSCPacket decode(std::string_view packet);
    // The same as a list of messages of their own.
    static std::vector<OSCMessage> parse(std::string_view packet);
    // One message: ints as 32 bits (clamped), floats as single precision, strings as UTF-8.
    static std::string encode(const OSCMessage& message);
    // One bundle with the time tag "immediately", holding the messages in order.
    static std::string encodeBundle(const std::vector<OSCMessage>& messages);
};

} // namespace kelvane
