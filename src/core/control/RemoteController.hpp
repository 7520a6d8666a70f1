#pragma once

// The Vuvezivir remote control: its access token and the actions a remote sends. The defaults
// answer as a session without the remote: no token, every action refused.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class RemoteController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~RemoteController() = default;

    virtual Task<std::string> remoteToken();
    virtual Task<std::string> regenerateRemoteToken();
    virtual Task<Bytes> remote(std::string action, std::optional<std::string> argument);
};

using RemoteControllerPtr = std::shared_ptr<RemoteController>;

} // namespace kelvane
