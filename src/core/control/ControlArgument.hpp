#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kelvane {

// One argument of an OSC message: integers (also the tags T and F as 1 and 0), floats and
// strings; the command parser reads every argument as text.
struct ControlArgument {
    std::variant<std::int64_t, double, std::string> value;

    static ControlArgument integer(std::int64_t v) { return {v}; }
    static ControlArgument floating(double v) { return {v}; }
    static ControlArgument string(std::string v) { return {std::move(v)}; }

    // Integers in decimal; a float that is a whole number within 64 bits as that integer
    // (2.0 gives "2"), any other finite float in its shortest exact form ("0.5", "1e-05"),
    // a float that is not finite as the empty text; a string as it is.
    std::string text() const;

    bool operator==(const ControlArgument&) const = default;
};

} // namespace kelvane
