/*
 * Keeps the pause switch in a small JSON file beside another data file: load() brings it into
 * memory and replace() changes both memory and file.
 */
#include "core/cues/LookaheadPauseStore.hpp"

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

LookaheadPauseStore LookaheadPauseStore::nextTo(const std::filesystem::path& sibling)
{
    return LookaheadPauseStore(sibling.parent_path() / fileName);
}

void LookaheadPauseStore::load()
{
    // Reset first, so that when readStoreFile returns no text, an earlier paused state does not
    // survive the load.
    pause = LookaheadPause{};
    try {
        const auto text = readStoreFile(path, storeFileLimit);
        if (text) pause = json::decode<LookaheadPause>(json::parse(*text));
    } catch (const FileError&) {
        pause = LookaheadPause{};
    } catch (const DecodeError&) {
        pause = LookaheadPause{};
    }
}

void LookaheadPauseStore::replace(const LookaheadPause& next)
{
    pause = next;
    // The folder may not exist yet on the first write.
    std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path, json::dumpPretty(json::encode(next)) + "\n");
}

} // namespace kelvane
