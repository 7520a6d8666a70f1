#pragma once

// How often a file got a new version by an atomic write (the rename onto its name), seen by
// inotify on its folder: a store's writes counted without a hook in the store.

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kelvane::test {

// The renames onto `name` in `folder` while `work` runs; -1 without inotify.
inline int renamesOnto(const std::filesystem::path& folder, const std::string& name, const std::function<void()>& work)
{
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) return -1;
    ::inotify_add_watch(watcher, folder.c_str(), IN_MOVED_TO);
    work();
    int count = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) ++count;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watcher);
    return count;
}

} // namespace kelvane::test
