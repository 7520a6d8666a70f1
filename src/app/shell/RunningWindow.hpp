#pragma once

// One window per data folder, found again from the desktop: the program that holds the folder
// listens on a local socket named after it (the abstract namespace, so no file is left behind
// and no path is too long), and a second program started on the same folder, a second
// double-click on the launcher, asks it through that socket to bring its window to the front
// and tells the technician so in a dialog instead of a line nobody reads.
//
// Thread safety: the listener runs on the given executor and calls `raise` there; the owner
// hands it to the GUI thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

namespace kelvane {

class RunningWindow {
public:
    // The socket's name for a folder: the same for every spelling of one folder.
    static std::string socketName(const std::filesystem::path& folder);

    // Listens for the requests of later programs until destroyed; a socket that cannot be
    // had (another listener, a system without it) leaves the program as it is.
    RunningWindow(boost::asio::any_io_executor executor, const std::filesystem::path& folder,
                  std::function<void()> raise);
    ~RunningWindow();
    RunningWindow(const RunningWindow&) = delete;
    RunningWindow& operator=(const RunningWindow&) = delete;

    // From the second program: asks the one that listens to come forward; true once it
    // answered within `timeout`.
    static bool askToRaise(const std::filesystem::path& folder,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));

    // The second program's end: the refusal on standard error and in a dialog that says
    // whether the running window came forward. The exit status.
    static int refuse(int argc, char** argv, const std::filesystem::path& folder, const std::string& refusal);

private:
    struct Listener;
    std::shared_ptr<Listener> listener_;
};

} // namespace kelvane
