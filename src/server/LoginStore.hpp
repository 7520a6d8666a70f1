#pragma once

// The admin login sessions: session id to role, kept in admin-sessions.json beside the
// settings. A session keeps no times; it lasts until logout, eviction at 200, or until the
// password of its role changes.
//
// Thread safety: every operation may be called from any thread and runs under one lock, so
// concurrent logins and logouts never interleave their changes. The file is written off the
// network threads, on the executor given at creation: each change bumps a version, and one
// writer at a time writes the newest state, so a burst of logins costs a few writes and the
// file always holds a whole, recent state.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "core/control/Role.hpp"

namespace kelvane {

class LoginStore : public std::enable_shared_from_this<LoginStore> {
public:
    static constexpr std::size_t limit = 200;

    // Loads `file`; a missing, unreadable or malformed file gives no sessions, silently.
    // `onWriteFailure` hears of a failed write (the sessions stay valid in memory).
    static std::shared_ptr<LoginStore> create(std::optional<std::filesystem::path> file,
                                              boost::asio::any_io_executor writer,
                                              std::function<void(const std::string&)> onWriteFailure = {});

    // A new id of 256 random bits; with 200 stored, one old session goes first. `stamp`
    // is the role's current password stamp: when it differs from the one seen before, the
    // role's older sessions end first.
    std::string create(Role role, std::optional<std::string> stamp = std::nullopt);
    // Pure lookup. Every stored id is compared, in constant time each.
    std::optional<Role> role(const std::string& id) const;
    // Saves also when nothing was removed.
    void remove(const std::string& id);
    // Compares the role's current password stamp with the one seen before and ends the
    // role's sessions when it changed (or is empty: the password was cleared). True when
    // they ended.
    bool checkStamp(Role role, const std::string& stamp);
    // Ends every session of that role; the number ended.
    std::size_t endRole(Role role);

    std::map<std::string, Role> roles() const;
    const std::optional<std::filesystem::path>& file() const { return file_; }
    // Blocks until every change so far is on disk (tests and benchmarks).
    void waitUntilWritten();

    // Compact JSON of id to role text.
    static std::string encode(const std::map<std::string, Role>& roles);
    static std::map<std::string, Role> decode(std::string_view text);
    // A JSON object of texts, the form the store writes; anything else is kept aside at opening.
    static bool readable(std::string_view text);

private:
    LoginStore(std::optional<std::filesystem::path> file, boost::asio::any_io_executor writer,
               std::function<void(const std::string&)> onWriteFailure);
    // Under the lock.
    void scheduleSave();
    std::size_t endRoleLocked(Role role);
    void writeLoop();
    // On the writer, before each write: the copy of a file found broken at opening.
    void copyAsideBroken();

    const std::optional<std::filesystem::path> file_;
    const boost::asio::any_io_executor writer_;
    const std::function<void(const std::string&)> onWriteFailure_;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::map<std::string, Role> roles_;
    std::map<Role, std::string> stamps_;
    std::uint64_t version_ = 0;
    std::uint64_t written_ = 0;
    bool writing_ = false;
    bool failing_ = false;
    // The file at opening was no sessions file: copied aside before the first write.
    bool brokenOnDisk_ = false;
};

using LoginStorePtr = std::shared_ptr<LoginStore>;

} // namespace kelvane
