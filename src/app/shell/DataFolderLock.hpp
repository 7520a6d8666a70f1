#pragma once

// One program per data folder: two on one folder would write the same stores and recordings
// over each other and fight for the port. The first holds an advisory lock on a file in the
// folder for its whole run; the kernel lets go of it when the process ends, however it ends.

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane {

class DataFolderLock {
public:
    static constexpr const char* fileName = ".kelvane-live.lock";

    // The lock on `folder` (created when missing), or the German line why not: another program
    // holds it, or the lock file cannot be used (a folder, a symbolic link, not writable), so
    // that a second program would not be kept out. A folder mounted read-only is locked all the
    // same (the file opened for reading, or the folder itself) and not refused: the program runs
    // and its stores say at once that nothing is saved.
    struct Taken;
    static Taken take(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&&) = delete;
    DataFolderLock(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

struct DataFolderLock::Taken {
    std::optional<DataFolderLock> lock;
    // Set when another program holds the folder or the lock cannot be taken.
    std::optional<std::string> refusal;
    // The folder is mounted read-only.
    bool readOnly = false;
};

} // namespace kelvane
