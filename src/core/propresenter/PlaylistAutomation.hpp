#pragma once

// Which scene and speaker a change of the host's playlist or item asks for, with the
// operator's hand taking precedence until the playlist changes.

#include <optional>
#include <string>

#include "core/propresenter/PlaylistMapping.hpp"
#include "core/records/Scene.hpp"

namespace kelvane {

struct PlaylistAutomation {
    struct Trigger {
        // The matched entry's name as stored.
        std::string name;
        std::optional<Scene> scene;
        std::optional<std::string> speakerID;
        bool operator==(const Trigger&) const = default;
    };

    std::optional<std::string> currentPlaylist;
    std::optional<std::string> currentPresentation;
    bool manualOverride = false;
    bool scenesEnabled = true;
    bool speakersEnabled = true;

    void manualChange() { manualOverride = true; }
    // A trigger only for a change: a report repeated every second triggers nothing.
    std::optional<Trigger> reported(const std::optional<std::string>& playlist,
                                    const std::optional<std::string>& presentation, const PlaylistMapping& mapping);

    // "Predigt", "Fürbitten", …; "–" for none.
    static std::string sceneDisplayName(const std::optional<Scene>& scene);

    bool operator==(const PlaylistAutomation&) const = default;
};

} // namespace kelvane
