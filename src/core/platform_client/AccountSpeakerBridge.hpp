#pragma once

// The hand-over between the desktop application's online-sending part, which knows the
// account's speaker profiles, and the web server's account-speaker routes, which know
// nothing of the platform. The online part installs the two functions; until it does (or
// when the server runs without it) the routes answer with the offline list.
//
// Thread safety: both fields are read and written under `mutex_` only; a function taken out
// is awaited outside the lock, so a slow platform never blocks an installer.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class AccountSpeakerBridge {
public:
    // The JSON bytes of the account's speaker list.
    using Reader = std::function<boost::asio::awaitable<std::string>()>;
    // Makes the speaker with that id the active one.
    using Choose = std::function<boost::asio::awaitable<void>(std::string id)>;

    // The answer while no reader is installed.
    static constexpr std::string_view local = R"({"online":false,"sprecher":[]})";

    static AccountSpeakerBridge& shared();

    Reader read() const;
    Choose choose() const;
    // An empty function removes the installed one.
    void setRead(Reader read);
    void setChoose(Choose choose);

private:
    mutable std::mutex mutex_;
    Reader read_;   // guarded by mutex_
    Choose choose_; // guarded by mutex_
};

} // namespace kelvane
