#pragma once

// Who hears of a store file that readStoreFile() moved aside for its length. Its warning goes
// to the program's log, which the technician does not see; a session listens for the files of
// its data folder and says them in its own log.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

using StoreFileListener = std::function<void(const std::string& line)>;

// `listener` gets the line of every file moved aside in `folder` or below it: at once those
// said before anyone listened (the newest 32 wait; stores are read before their session
// exists), then each as it is said, on the thread that read the store. It must neither block
// nor read store files. It is heard for as long as `owner` lives.
void listenToStoreFiles(const std::filesystem::path& folder, std::weak_ptr<const void> owner,
                        StoreFileListener listener);

// Who hears whether the stores of `folder` can write: `listener` gets the WriteError's text
// each time a write in `folder` or below fails, and nullopt when one works again after a
// failure. Writes in or below the folders `except` are not heard: files that tell their
// failures themselves (a recording), whose working write would otherwise clear a store's
// failure. Called on the writing thread; it must neither block nor write store files.
using StoreWriteListener = std::function<void(const std::optional<std::string>& failure)>;
void listenToStoreWrites(const std::filesystem::path& folder, std::weak_ptr<const void> owner,
                         StoreWriteListener listener, const std::vector<std::filesystem::path>& except = {});

} // namespace kelvane
