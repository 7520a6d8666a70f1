#pragma once

// The messages of one decoded OSC packet, kept in three lists for the whole packet: the
// addresses in one text, the arguments in one list and a small record per message. A bundle of
// a thousand small messages so costs three allocations, not two per message, and the listener
// queues it as it is until its handler takes the messages one by one.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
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

    // Filled by the decoder: a message is begun with its address (valid UTF-8), given its
    // arguments, and either kept or dropped as a whole.
    void reserve(std::size_t messages, std::size_t arguments, std::size_t addressBytes);
    void begin(std::string_view address);
    void add(ControlArgument argument) { arguments_.push_back(std::move(argument)); }
    // A text argument made in its place in the list: a small one would otherwise be copied
    // through three moves on its way there.
    void addText(std::string_view text)
    {
        arguments_.emplace_back(std::variant<std::int64_t, double, std::string>(std::in_place_index<2>, text));
    }
    void keep();
    void drop();

private:
    struct Entry {
        std::size_t address = 0;
        std::size_t addressSize = 0;
        std::size_t firstArgument = 0;
        std::size_t arguments = 0;
    };

    std::string text_;
    std::vector<ControlArgument> arguments_;
    std::vector<Entry> messages_;
    // The message begun and not yet kept or dropped.
    Entry open_;
};

} // namespace kelvane
