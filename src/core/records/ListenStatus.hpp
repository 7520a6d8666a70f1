#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The operator's listening output (headphones or speaker on the computer).
struct ListenStatus {
    bool on = false;
    // Gain factor.
    double volume = 0.5;
    // Output device name; empty while off or without an output.
    std::string output;
    // On, listening to the input of an audio device, through a loudspeaker.
    bool feedbackRisk = false;
    std::optional<std::string> error;
    // "input" or a language code.
    std::string source = "input";

    bool operator==(const ListenStatus&) const = default;
};

void to_json(JSON& j, const ListenStatus& v);
void from_json(const JSON& j, ListenStatus& v);

} // namespace kelvane
