#pragma once

// Who hears of a store file that readStoreFile() moved aside for its length. Its warning goes
// to the program's log, which the technician does not see; a session listens for the files of
// its data folder and says them in its own log.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kelvane {

using StoreFileListener = std::function<void(const std::string& line)>;

// `listener` gets the line of every file moved aside in `folder` or below it: at once those
// said before anyone listened (the newest 32 wait; stores are read before their session
// exists), then each as it is said, on the thread that read the store. It must neither block
// nor read store files. It is heard for as long as `owner` lives.
void listenToStoreFiles(const std::filesystem::path& folder, std::weak_ptr<const void> owner,
                        StoreFileListener listener);

} // namespace kelvane
