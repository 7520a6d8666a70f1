#include "server/coupling/PlaybackSpeicher.hpp"

#include <spdlog/spdlog.h>

#include "core/coupling/PlaybackStandText.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

PlaybackSpeicher::PlaybackSpeicher(std::optional<std::filesystem::path> datei) : datei_(std::move(datei))
{
    if (!datei_) return;
    try {
        removeStaleTemporaries(*datei_);
        const auto text = readStoreFile(*datei_, storeFileLimit);
        if (!text) return;
        JSON parsed = JSON::parse(*text, nullptr, false);
        try {
            if (!parsed.is_discarded()) {
                state_ = Eintrag{parsed.get<PlaybackStand>(), {}, std::nullopt};
                return;
            }
        } catch (const std::exception&) {
            // Falls through to keeping the file aside.
        }
        // The next full state would overwrite it: it is moved out of the way first.
        const auto aside = keepAside(*datei_, "broken");
        spdlog::warn("Playback: {} nicht lesbar, beiseitegelegt als {}", datei_->string(), aside.string());
    } catch (const std::exception& e) {
        spdlog::warn("Playback: {} nicht lesbar: {}", datei_->string(), e.what());
    }
}

std::optional<PlaybackSpeicher::Eintrag> PlaybackSpeicher::eintrag() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void PlaybackSpeicher::setzen(Eintrag eintrag)
{
    // On disk first: a state that could not be written is not taken, and the route says so
    // (WriteError) instead of a restart losing what it acknowledged.
    std::lock_guard order(writeMutex_);
    if (datei_) writeFileAtomically(*datei_, playbackStandText(eintrag.stand));
    std::lock_guard lock(mutex_);
    state_ = std::move(eintrag);
}

std::optional<PlaybackSpeicher::Eintrag> PlaybackSpeicher::aktuellSetzen(PlaybackStand::Aktuell aktuell)
{
    std::lock_guard lock(mutex_);
    if (!state_) return std::nullopt;
    state_->stand.aktuell = std::move(aktuell);
    return state_;
}

JSON PlaybackSpeicher::json() const
{
    const auto e = eintrag();
    if (!e) return JSON{{"vorhanden", false}};
    JSON out = JSON::object();
    try {
        out = JSON(e->stand);
    } catch (const std::exception&) {
        out = JSON::object();
    }
    out["vorhanden"] = true;
    out["warnungen"] = e->warnungen;
    // Null when no sibling app sent it (a technician's own PUT, a state read from the file).
    out["von"] = e->von ? JSON(*e->von) : JSON(nullptr);
    out["zusammenfassung"] = e->stand.zusammenfassung();
    return out;
}

} // namespace kelvane
