#pragma once

// What the service costs so far and what the voice provider's account has left, for the admin
// page and the API. The defaults answer as a session that counts nothing.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class CostsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~CostsController() = default;

    virtual Task<Bytes> costsJSON();
    virtual Task<Bytes> elevenLabsAccountJSON();
};

using CostsControllerPtr = std::shared_ptr<CostsController>;

} // namespace kelvane
