#pragma once

// The messages of one decoded OSC packet, kept in three lists for the whole packet: its own copy
// of the datagram, which the addresses are views into, the arguments in one list and a small
// record per message. A bundle of a thousand small messages so costs three allocations, not two
// per message, and the listener queues it as it is until its handler takes the messages one by
// one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/ControlArgument.hpp"
#include "server/control/OSCMessage.hpp"

namespace kelvane {

class OSCPacket {
public:
    // A message as the packet holds it; valid while the packet lives unchanged.
    struct View {
        std::string_view address;
        std::span<const ControlArgument> arguments;
    };

    std::size_t size() const { return messages_.size(); }
    bool empty() const { return messages_.empty(); }
    View operator[](std::size_t index) const;
    // An owned copy of one message.
    OSCMessage message(std::size_t index) const;
    // The message with its arguments moved out, for a consumer that takes each message once;
    // the view of that message has moved-from arguments afterwards.
    OSCMessage take(std::size_t index);
    std::vector<OSCMessage> messages() &&;

    // Fills the lists in place (OSC.cpp, behind OSC::decode).
    class Decoder;

private:
    // Offsets fit 32 bits: the decoder reads no packet whose bytes_ could outgrow them.
    struct Entry {
        std::uint32_t address = 0;
        std::uint32_t addressSize = 0;
        std::uint32_t firstArgument = 0;
        std::uint32_t arguments = 0;
    };

    // The datagram as received, then the valid UTF-8 forms of the texts that were not; or, where
    // the messages are long, the addresses alone.
    std::string bytes_;
    std::vector<ControlArgument> arguments_;
    std::vector<Entry> messages_;
};

} // namespace kelvane
