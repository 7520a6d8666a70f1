#pragma once

#include <string>
#include <vector>

#include "core/control/ControlArgument.hpp"

namespace kelvane {

// One OSC message: its address and its arguments in packet order.
struct OSCMessage {
    std::string address;
    std::vector<ControlArgument> arguments;

    bool operator==(const OSCMessage&) const = default;
};

} // namespace kelvane
