#pragma once

// The passwords and tokens that give a web caller its role. The login routes and the server's
// role lookup depend on this role alone.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/control/Role.hpp"

namespace kelvane {

class AccessController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~AccessController() = default;

    // admin before technician; an empty configured password never matches; never read.
    virtual Task<std::optional<Role>> checkPassword(std::string password) = 0;
    // admin, technician, read in this order; empty never matches.
    virtual Task<std::optional<Role>> checkToken(std::string token) = 0;
    // A text that changes whenever the password of `role` changes (credentials::passwordStamp),
    // empty when the role has no password; none when the session cannot tell. The server ends
    // the login sessions of a role whose stamp changed.
    virtual Task<std::optional<std::string>> passwordStamp(Role role);
};

using AccessControllerPtr = std::shared_ptr<AccessController>;

} // namespace kelvane
