#include "core/translation/MeterFile.hpp"

#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

MeterFile::MeterFile(std::optional<std::filesystem::path> path, std::string what)
    : path_(std::move(path)), what_(std::move(what))
{
}

std::optional<JSON> MeterFile::load()
{
    if (!path_) return std::nullopt;
    removeStaleTemporaries(*path_);
    try {
        auto data = readStoreFile(*path_, storeFileLimit);
        if (!data) return std::nullopt;
        return json::parse(*data);
    } catch (const std::exception& e) {
        markUnreadable(e.what());
        return std::nullopt;
    }
}

void MeterFile::markUnreadable(const std::string& why)
{
    std::lock_guard lock(writeMutex_);
    unreadableOnDisk_ = true;
    spdlog::warn("{}: {} nicht lesbar, beginne bei null ({})", what_, path_ ? path_->string() : "", why);
}

void MeterFile::write(const JSON& value, std::uint64_t version)
{
    if (!path_) return;
    std::string contents;
    try {
        contents = json::dump(value);
    } catch (const std::exception& e) {
        spdlog::error("{}: Stand nicht kodierbar: {}", what_, e.what());
        return;
    }
    writeText(contents, version);
}

void MeterFile::writeText(const std::string& contents, std::uint64_t version)
{
    if (!path_) return;
    std::lock_guard lock(writeMutex_);
    if (wroteOnce_ && version <= writtenVersion_) return;
    try {
        if (unreadableOnDisk_) {
            std::error_code ec;
            if (std::filesystem::exists(*path_, ec)) {
                auto aside = keepAside(*path_, "unlesbar");
                spdlog::warn("{}: unlesbare Datei beiseitegelegt als {}", what_, aside.string());
            }
            unreadableOnDisk_ = false;
        }
        writeFileAtomically(*path_, contents);
        writtenVersion_ = version;
        wroteOnce_ = true;
        if (failing_) spdlog::info("{}: {} wird wieder geschrieben", what_, path_->string());
        failing_ = false;
    } catch (const std::exception& e) {
        // The counts stay right in memory and the next change tries again.
        if (!failing_) spdlog::error("{}: {} nicht schreibbar: {}", what_, path_->string(), e.what());
        failing_ = true;
    }
}

} // namespace kelvane
