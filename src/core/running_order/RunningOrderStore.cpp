/*
 * Keeps one running order in memory and mirrors it to a JSON file beside it. A load that meets
 * content it cannot decode sets a flag, and while that flag stands, both the load and the next
 * replace try to move the file aside before a write can land on it.
 */
#include "core/running_order/RunningOrderStore.hpp"

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

RunningOrderStore RunningOrderStore::nextTo(const std::filesystem::path& file)
{
    return RunningOrderStore(file.parent_path() / "ablauf.json");
}

std::string RunningOrderStore::encode(const RunningOrder& runningOrder) { return json::dumpPretty(JSON(runningOrder)); }

void RunningOrderStore::load()
{
    // Reset first, so that a missing or empty file leaves the empty order and not the one held
    // before.
    runningOrder_ = RunningOrder{};
    removeStaleTemporaries(url_);
    std::optional<std::string> bytes;
    try {
        bytes = readStoreFile(url_, storeFileLimit);
    } catch (const FileError& e) {
        // Unreadable (permissions, a folder in its place): nothing to decode, nothing to move.
        spdlog::warn("Ablauf nicht lesbar: {}", e.what());
        return;
    }
    if (!bytes || bytes->empty()) return;
    try {
        runningOrder_ = json::parse(*bytes).get<RunningOrder>();
    } catch (const std::exception&) {
        runningOrder_ = RunningOrder{};
        brokenOnDisk_ = true;
        try {
            moveBrokenAside();
        } catch (const FileError&) {
            // Tried again before the next write, which fails rather than overwrite the file.
        }
    }
}

void RunningOrderStore::moveBrokenAside()
{
    if (!brokenOnDisk_) return;
    std::error_code ec;
    if (std::filesystem::exists(url_, ec)) keptAside_ = keepAside(url_, "unlesbar");
    // Reached only when the move did not throw; otherwise the flag stays set and the next replace
    // tries again.
    brokenOnDisk_ = false;
}

void RunningOrderStore::replace(RunningOrder runningOrder)
{
    runningOrder_ = std::move(runningOrder);
    // Encoded before the file is touched, so a failure here leaves the disk as it was.
    const std::string contents = encode(runningOrder_);
    moveBrokenAside();
    writeFileAtomically(url_, contents);
}

} // namespace kelvane
