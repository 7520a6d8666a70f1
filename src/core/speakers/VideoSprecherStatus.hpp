#pragma once

#include <optional>
#include <string>

namespace kelvane {

// The state of speaker recognition from the stage picture as the application shows it.
struct VideoSprecherStatus {
    bool running = false;
    // Short German description of the picture source.
    std::string quelle;
    // The card the picture points to, if any.
    std::optional<std::string> karte;
    std::optional<std::string> fehler;

    bool operator==(const VideoSprecherStatus&) const = default;
};

} // namespace kelvane
