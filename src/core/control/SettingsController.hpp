#pragma once

// The session's settings as one JSON document, read and changed; the admin page, the API and
// the history's settings areas share it.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class SettingsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~SettingsController() = default;

    virtual Task<Bytes> settingsJSON() = 0;
    // Throws on a body it cannot apply.
    virtual Task<Bytes> updateSettings(Bytes json) = 0;
};

using SettingsControllerPtr = std::shared_ptr<SettingsController>;

} // namespace kelvane
