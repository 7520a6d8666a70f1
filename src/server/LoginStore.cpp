/*
 * Keeps login sessions as a map from random id to role and mirrors it to a JSON file. The
 * constructor loads the map; after that, lookups are answered from memory. Changes to the map
 * happen under mutex_ and go through scheduleSave, which raises version_ and posts writeLoop when
 * no writer runs. writeLoop encodes the map under the lock, writes the file without it and repeats
 * until written_ has caught up with version_. Password stamps are not saved.
 */
#include "server/LoginStore.hpp"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include <boost/asio/post.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Four 64-bit numbers from the system's secure source, 16 hexadecimal digits each.
std::string newSessionID()
{
    std::uint64_t parts[4];
    if (RAND_bytes(reinterpret_cast<unsigned char*>(parts), sizeof parts) != 1)
        throw std::runtime_error("Zufallszahlen nicht verfügbar");
    std::string id;
    for (auto part : parts) {
        // Sixteen digits and the closing zero byte. The padding keeps leading zeros, so 0x1f
        // becomes 000000000000001f and an id has 64 characters whatever the numbers are.
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016" PRIx64, part);
        id += buffer;
    }
    return id;
}

} // namespace

std::shared_ptr<LoginStore> LoginStore::create(std::optional<std::filesystem::path> file, asio::any_io_executor writer,
                                               std::function<void(const std::string&)> onWriteFailure)
{
    return std::shared_ptr<LoginStore>(new LoginStore(std::move(file), std::move(writer), std::move(onWriteFailure)));
}

LoginStore::LoginStore(std::optional<std::filesystem::path> file, asio::any_io_executor writer,
                       std::function<void(const std::string&)> onWriteFailure)
    : file_(std::move(file)), writer_(std::move(writer)), onWriteFailure_(std::move(onWriteFailure))
{
    if (!file_) return;
    // A temp file left by a killed writer holds live session ids.
    removeStaleTemporaries(*file_);
    std::optional<std::string> text;
    try {
        text = readStoreFile(*file_, storeFileLimit);
    } catch (const std::exception& e) {
        // The store starts empty; the next login's write fails while the file is unreadable.
        spdlog::warn("Anmeldungen nicht lesbar, alle abgemeldet: {}", e.what());
        return;
    }
    if (!text) return;
    // decode returns an empty map both for {} and for a malformed file; readable tells them apart,
    // so that only a broken file is marked for the copy aside.
    if (readable(*text)) {
        roles_ = decode(*text);
        return;
    }
    // The next login would write over it: copied aside before that write, as every store keeps
    // its broken file.
    brokenOnDisk_ = true;
    spdlog::warn("Anmeldungen {} unlesbar, alle abgemeldet; die Datei wird vor dem nächsten Speichern beiseitegelegt",
                 file_->string());
}

bool LoginStore::readable(std::string_view text)
{
    const JSON parsed = JSON::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    for (const auto& item : parsed) {
        if (!item.is_string()) return false;
    }
    return true;
}

std::map<std::string, Role> LoginStore::decode(std::string_view text)
{
    JSON parsed = JSON::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return {};
    std::map<std::string, Role> roles;
    for (const auto& [id, value] : parsed.items()) {
        // One value of another type makes the whole file unusable.
        if (!value.is_string()) return {};
        // An unknown role text drops that one entry, not the whole file; the next save then
        // removes it from disk.
        if (auto role = role::fromRawValue(value.get<std::string>())) roles[id] = *role;
    }
    return roles;
}

std::string LoginStore::encode(const std::map<std::string, Role>& roles)
{
    JSON object = JSON::object();
    for (const auto& [id, role] : roles) object[id] = std::string(toString(role));
    return json::dump(object);
}

std::string LoginStore::create(Role role, std::optional<std::string> stamp)
{
    std::string id = newSessionID();
    std::lock_guard lock(mutex_);
    // The old sessions must end before the new id is stored, or the new session would end with
    // them. A role without a recorded stamp, as after a restart, ends nothing here.
    if (stamp) {
        auto seen = stamps_.find(role);
        if (seen != stamps_.end() && seen->second != *stamp) endRoleLocked(role);
        stamps_[role] = *stamp;
    }
    // The map is sorted by id and ids are random, so the session dropped is an arbitrary one, not
    // the oldest.
    if (roles_.size() >= limit) roles_.erase(roles_.begin());
    roles_[id] = role;
    scheduleSave();
    return id;
}

std::optional<Role> LoginStore::role(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    std::optional<Role> found;
    // A plain find would compare only up to the first differing character, so its time would
    // depend on how much of a guessed id matches. The loop also runs on after a match.
    for (const auto& [stored, role] : roles_) {
        const bool same = stored.size() == id.size() && CRYPTO_memcmp(stored.data(), id.data(), id.size()) == 0;
        if (same) found = role;
    }
    return found;
}

void LoginStore::remove(const std::string& id)
{
    std::lock_guard lock(mutex_);
    roles_.erase(id);
    scheduleSave();
}

bool LoginStore::checkStamp(Role role, const std::string& stamp)
{
    std::lock_guard lock(mutex_);
    auto seen = stamps_.find(role);
    // With no stamp recorded, only an empty one counts as a change. A first call with "a" returns
    // false, a following "b" returns true, and "b" again returns false.
    const bool changed = seen == stamps_.end() ? stamp.empty() : seen->second != stamp;
    stamps_[role] = stamp;
    if (!changed) return false;
    endRoleLocked(role);
    return true;
}

std::size_t LoginStore::endRole(Role role)
{
    std::lock_guard lock(mutex_);
    return endRoleLocked(role);
}

std::size_t LoginStore::endRoleLocked(Role role)
{
    const auto ended = std::erase_if(roles_, [role](const auto& entry) { return entry.second == role; });
    if (ended > 0) scheduleSave();
    return ended;
}

std::map<std::string, Role> LoginStore::roles() const
{
    std::lock_guard lock(mutex_);
    return roles_;
}

void LoginStore::scheduleSave()
{
    if (!file_) return;
    ++version_;
    // A running writer compares the versions again before it stops, so raising version_ is enough.
    // Three changes during one write lead to a single further write.
    if (writing_) return;
    writing_ = true;
    asio::post(writer_, [self = shared_from_this()] { self->writeLoop(); });
}

void LoginStore::writeLoop()
{
    while (true) {
        std::string text;
        std::uint64_t version = 0;
        {
            std::lock_guard lock(mutex_);
            // writing_ is cleared under the same lock as the comparison. A change is therefore
            // either seen here or finds writing_ false and posts a new loop; none falls between.
            if (written_ == version_) {
                writing_ = false;
                idle_.notify_all();
                return;
            }
            text = encode(roles_);
            version = version_;
        }
        try {
            copyAsideBroken();
            // Created 0600 in a 0700 folder, so the ids are never readable by others, not
            // even for a moment; the mode is set again in case an old file had another.
            writeFileAtomically(*file_, text, 0600, 0700);
            if (::chmod(file_->c_str(), 0600) != 0) throw FileError("Rechte nicht setzbar " + file_->string());
            std::lock_guard lock(mutex_);
            failing_ = false;
        } catch (const std::exception& e) {
            bool first = false;
            {
                std::lock_guard lock(mutex_);
                first = !std::exchange(failing_, true);
            }
            // Once per streak of failures, not once per login.
            if (first && onWriteFailure_) onWriteFailure_(e.what());
        }
        std::lock_guard lock(mutex_);
        // Advanced after a failed write too, which ends the loop instead of retrying without
        // pause; the next change writes the whole map again.
        written_ = version;
    }
}

void LoginStore::copyAsideBroken()
{
    {
        std::lock_guard lock(mutex_);
        if (!brokenOnDisk_) return;
    }
    std::error_code ec;
    if (std::filesystem::exists(*file_, ec)) {
        // A copy that fails leaves the write undone, so the file is never lost.
        const auto aside = copyAside(*file_, "broken");
        spdlog::warn("Unlesbare Anmeldungen vor dem Überschreiben beiseitegelegt als {}", aside.string());
    }
    std::lock_guard lock(mutex_);
    brokenOnDisk_ = false;
}

void LoginStore::waitUntilWritten()
{
    std::unique_lock lock(mutex_);
    // Without a file both versions stay 0 and this returns at once. Calling it on the sole thread
    // that runs writer_ would block the loop it waits for.
    idle_.wait(lock, [this] { return !writing_ && written_ == version_; });
}

} // namespace kelvane
