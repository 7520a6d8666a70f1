#pragma once

// What the web server's account and online-sending routes call: the account and online parts the
// engine runs in the Kanzelfunk edition. The engine installs one; without it (the church edition,
// the server's tests) the routes answer that there is no account. Answers are JSON texts.
//
// The slot does not own what is installed: the engine that made it decides how long it lives. An
// owning slot kept the account parts alive until the process's static objects were torn down,
// after the notification centre they unregister from at their end.
//
// Thread safety: the slot is guarded by its own lock; an installed object is called outside it
// and enters its own strand.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class AccountControl {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~AccountControl() = default;

    virtual Task<std::string> accountJSON() = 0;
    // Starts the browser sign-in; answers once its address is known.
    virtual Task<std::string> signIn() = 0;
    virtual Task<std::string> signInCancel() = 0;
    virtual Task<std::string> signOut() = 0;
    virtual Task<std::string> check() = 0;
    // Nothing, or the save's message.
    virtual Task<std::string> voiceChoose(std::string language, std::string choiceID) = 0;
    virtual Task<std::string> onlineJSON() = 0;
    virtual Task<std::string> onlineStart() = 0;
    virtual Task<std::string> onlineStop() = 0;
    // "lokal" or "online"; nothing for another word.
    virtual Task<std::optional<std::string>> pathSet(std::string path) = 0;
    virtual Task<std::string> autostartSet(bool an) = 0;

    // None when nothing is installed or the installed object is gone.
    static std::shared_ptr<AccountControl> current();
    static void install(std::shared_ptr<AccountControl> control);

private:
    static std::mutex& slotMutex();
    static std::weak_ptr<AccountControl>& slot();
};

} // namespace kelvane
