#include "server/coupling/PlaybackStore.hpp"

#include <spdlog/spdlog.h>

#include "core/coupling/PlaybackStateText.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

PlaybackStore::PlaybackStore(std::optional<std::filesystem::path> file) : file_(std::move(file))
{
    if (!file_) return;
    try {
        removeStaleTemporaries(*file_);
        const auto text = readStoreFile(*file_, storeFileLimit);
        if (!text) return;
        JSON parsed = JSON::parse(*text, nullptr, false);
        try {
            if (!parsed.is_discarded()) {
                state_ = Entry{parsed.get<PlaybackStatus>(), {}, std::nullopt};
                return;
            }
        } catch (const std::exception&) {
            // Falls through to keeping the file aside.
        }
        // The next full state would overwrite it: it is moved out of the way first.
        const auto aside = keepAside(*file_, "broken");
        spdlog::warn("Playback: {} nicht lesbar, beiseitegelegt als {}", file_->string(), aside.string());
    } catch (const std::exception& e) {
        spdlog::warn("Playback: {} nicht lesbar: {}", file_->string(), e.what());
    }
}

std::optional<PlaybackStore::Entry> PlaybackStore::entry() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void PlaybackStore::set(Entry entry)
{
    // On disk first: a state that could not be written is not taken, and the route says so
    // (WriteError) instead of a restart losing what it acknowledged.
    std::lock_guard order(writeMutex_);
    if (file_) writeFileAtomically(*file_, playbackStateText(entry.state));
    std::lock_guard lock(mutex_);
    state_ = std::move(entry);
}

std::optional<PlaybackStore::Entry> PlaybackStore::currentSet(PlaybackStatus::Current current)
{
    std::lock_guard lock(mutex_);
    if (!state_) return std::nullopt;
    state_->state.current = std::move(current);
    return state_;
}

JSON PlaybackStore::json() const
{
    const auto e = entry();
    if (!e) return JSON{{"vorhanden", false}};
    JSON out = JSON::object();
    try {
        out = JSON(e->state);
    } catch (const std::exception&) {
        out = JSON::object();
    }
    out["vorhanden"] = true;
    out["warnungen"] = e->warnings;
    // Null when no sibling app sent it (a technician's own PUT, a state read from the file).
    out["von"] = e->from ? JSON(*e->from) : JSON(nullptr);
    out["zusammenfassung"] = e->state.summaryJSON();
    return out;
}

} // namespace kelvane
