#pragma once

// The audio-interface outputs' settings document (settings, status, devices, languages) and its
// change, for the interface page and the history. The defaults answer as a session without
// outputs: an empty document and a refused change.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class InterfaceOutputsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~InterfaceOutputsController() = default;

    virtual Task<Bytes> interfaceOutputJSON();
    virtual Task<Bytes> setInterfaceOutput(Bytes json);
};

using InterfaceOutputsControllerPtr = std::shared_ptr<InterfaceOutputsController>;

} // namespace kelvane
