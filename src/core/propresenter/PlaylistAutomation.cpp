/*
 * Turns the host's repeated reports of playlist and item into at most one trigger per change.
 * reported() compares each report with the stored names, updates them, looks the new names up in
 * the mapping and cuts the entry found down to what the two enabled flags allow.
 */
#include "core/propresenter/PlaylistAutomation.hpp"

namespace kelvane {

namespace {

std::optional<std::string> automationKey(const std::optional<std::string>& name)
{
    if (!name) return std::nullopt;
    return PlaylistMapping::key(*name);
}

} // namespace

std::optional<PlaylistAutomation::Trigger> PlaylistAutomation::reported(const std::optional<std::string>& playlist,
                                                                        const std::optional<std::string>& presentation,
                                                                        const PlaylistMapping& mapping)
{
    // A missing playlist is no change, so a gap in the reports keeps the last playlist and the
    // manual override. Keys are compared, so "Lied " and "lied" are the same.
    const bool playlistChanged =
        playlist && (!currentPlaylist || automationKey(currentPlaylist) != automationKey(playlist));
    const bool itemChanged = automationKey(presentation) != automationKey(currentPresentation);
    if (playlistChanged) {
        currentPlaylist = playlist;
        currentPresentation = presentation;
        manualOverride = false;
    } else if (itemChanged) {
        // Stored even under the override, so the next report is compared with the current item.
        currentPresentation = presentation;
        if (manualOverride) return std::nullopt;
    } else {
        return std::nullopt;
    }
    std::optional<PlaylistMappingEntry> entry;
    // The item's entry wins whole: if it has only a speaker, the playlist's scene is not filled
    // in.
    if (presentation) entry = mapping.entry(*presentation);
    if (!entry && playlist) entry = mapping.entry(*playlist);
    if (!entry) return std::nullopt;
    Trigger trigger{entry->name, scenesEnabled ? entry->scene : std::nullopt,
                    speakersEnabled ? entry->speakerID : std::nullopt};
    if (!trigger.scene && !trigger.speakerID) return std::nullopt;
    return trigger;
}

std::string PlaylistAutomation::sceneDisplayName(const std::optional<Scene>& scene)
{
    if (!scene) return "–";
    switch (*scene) {
    case Scene::sermon: return "Predigt";
    case Scene::prayer: return "Gebet";
    case Scene::announcement: return "Ansage";
    case Scene::reading: return "Lesung";
    case Scene::song: return "Lied";
    case Scene::intercessions: return "Fürbitten";
    case Scene::pause: return "Pause";
    }
    return "–";
}

} // namespace kelvane
