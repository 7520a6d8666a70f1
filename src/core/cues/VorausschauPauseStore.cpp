/*
 * Keeps the look-ahead's pause state in memory and in a JSON file beside a given sibling file.
 * Loading falls back to the default state when the file is absent or cannot be read or decoded.
 */
#include "core/cues/VorausschauPauseStore.hpp"

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

VorausschauPauseStore VorausschauPauseStore::nextTo(const std::filesystem::path& sibling)
{
    return VorausschauPauseStore(sibling.parent_path() / fileName);
}

void VorausschauPauseStore::load()
{
    pause = VorausschauPause{};
    try {
        const auto text = readStoreFile(path, storeFileLimit);
        if (text) pause = json::decode<VorausschauPause>(json::parse(*text));
    } catch (const FileError&) {
        pause = VorausschauPause{};
    } catch (const DecodeError&) {
        pause = VorausschauPause{};
    }
}

void VorausschauPauseStore::replace(const VorausschauPause& next)
{
    // Memory changes first, so the new state holds even if writing throws.
    pause = next;
    std::filesystem::create_directories(path.parent_path());
    writeFileAtomically(path, json::dumpPretty(json::encode(next)) + "\n");
}

} // namespace kelvane
