#include "core/ablauf/AblaufStore.hpp"

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

AblaufStore AblaufStore::nextTo(const std::filesystem::path& file)
{
    return AblaufStore(file.parent_path() / "ablauf.json");
}

std::string AblaufStore::encode(const Ablauf& ablauf) { return json::dumpPretty(JSON(ablauf)); }

void AblaufStore::load()
{
    ablauf_ = Ablauf{};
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
        ablauf_ = json::parse(*bytes).get<Ablauf>();
    } catch (const std::exception&) {
        ablauf_ = Ablauf{};
        brokenOnDisk_ = true;
        try {
            moveBrokenAside();
        } catch (const FileError&) {
            // Tried again before the next write, which fails rather than overwrite the file.
        }
    }
}

void AblaufStore::moveBrokenAside()
{
    if (!brokenOnDisk_) return;
    std::error_code ec;
    if (std::filesystem::exists(url_, ec)) keptAside_ = keepAside(url_, "unlesbar");
    brokenOnDisk_ = false;
}

void AblaufStore::replace(Ablauf ablauf)
{
    ablauf_ = std::move(ablauf);
    const std::string contents = encode(ablauf_);
    moveBrokenAside();
    writeFileAtomically(url_, contents);
}

} // namespace kelvane
