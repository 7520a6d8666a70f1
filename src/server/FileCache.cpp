#include "server/FileCache.hpp"

namespace kelvane {

namespace {

bool sameFileTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

double fileTimeSeconds(const timespec& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& st)
{
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           sameFileTime(modified, other.modified) && sameFileTime(changed, other.changed);
}

FileCache::FileCache(std::size_t smallFile, std::size_t byteBudget, std::size_t descriptorBudget,
                     std::size_t entryBudget)
    : smallFile_(smallFile), byteBudget_(byteBudget), descriptorBudget_(descriptorBudget), entryBudget_(entryBudget)
{
}

FileCache::EntryPtr FileCache::find(const std::filesystem::path& path)
{
    const std::string& key = path.native();
    EntryPtr entry;
    {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        entry = it->second->entry;
    }
    struct stat st{};
    if (::stat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode) && FileIdentity::of(st) == entry->identity) return entry;
    // Changed, replaced or gone: forgotten, so the caller's fresh open replaces it.
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end() && it->second->entry == entry) dropLocked(it->second);
    return nullptr;
}

FileCache::EntryPtr FileCache::load(std::shared_ptr<OpenFile> file, const struct stat& st) const
{
    auto entry = std::make_shared<Entry>();
    entry->identity = FileIdentity::of(st);
    if (file->size() <= smallFile_) {
        std::string bytes(static_cast<std::size_t>(file->size()), '\0');
        // A file that changed size meanwhile goes out from its descriptor, which notices it,
        // and is not kept.
        if (file->readAt(bytes.data(), bytes.size(), 0) == bytes.size()) {
            entry->bytes = std::make_shared<const std::string>(std::move(bytes));
            return entry;
        }
    }
    entry->file = std::move(file);
    return entry;
}

void FileCache::keep(const std::filesystem::path& path, EntryPtr entry, double now)
{
    if (!entry->bytes && entry->file->size() <= smallFile_) return;
    // Too fresh to tell a second change apart (see the header).
    constexpr double settled = 0.1;
    if (now - fileTimeSeconds(entry->identity.modified) < settled ||
        now - fileTimeSeconds(entry->identity.changed) < settled)
        return;
    const std::string& key = path.native();
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) dropLocked(it->second);
    order_.push_front(Slot{key, entry});
    index_.emplace(key, order_.begin());
    if (entry->bytes) bytes_ += entry->bytes->size();
    if (entry->file) ++descriptors_;
    // Over a budget, the least recently used entry of that kind goes.
    auto dropOldest = [this](auto holds) {
        for (auto it = order_.end(); it != order_.begin();) {
            --it;
            if (holds(*it->entry)) {
                dropLocked(it);
                return true;
            }
        }
        return false;
    };
    while (bytes_ > byteBudget_ && dropOldest([](const Entry& e) { return e.bytes != nullptr; })) {}
    while (descriptors_ > descriptorBudget_ && dropOldest([](const Entry& e) { return e.file != nullptr; })) {}
    while (order_.size() > entryBudget_) dropLocked(std::prev(order_.end()));
}

std::size_t FileCache::size() const
{
    std::lock_guard lock(mutex_);
    return order_.size();
}

void FileCache::dropLocked(std::list<Slot>::iterator it)
{
    if (it->entry->bytes) bytes_ -= it->entry->bytes->size();
    if (it->entry->file) --descriptors_;
    index_.erase(it->path);
    order_.erase(it);
}

} // namespace kelvane
