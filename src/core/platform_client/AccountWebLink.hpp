#pragma once

// Opens pages of the platform's website already signed in: asks the platform for a one-time
// sign-in link to an allowed page and accepts only a returned path of the exact expected form,
// resolved against the account's own base address, so no other host or path can be opened
// this way.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

namespace kelvane {

class HTTPClient;

class AccountWebLink {
public:
    AccountWebLink() = delete;

    // Every one-time web-login code begins with this (agreed with the platform).
    static constexpr std::string_view prefix = "kfw_";

    // /bereich or /admin with at most three further segments of a-z, 0-9 and "-".
    static bool targetAllowed(std::string_view urlPath);
    // The link from the platform's reply, or nothing.
    static std::optional<boost::urls::url> url(const boost::urls::url& basis, std::string_view reply);
    // POST api/v1/auth/web-anmeldung; one more try after a transport failure; nothing on any
    // failure, so the caller opens the plain address instead. Throws nothing.
    // `pause` is the wait before the second try (shorter in tests).
    static boost::asio::awaitable<std::optional<boost::urls::url>> fetchLink(
        boost::urls::url basis, std::string access, std::string target, const HTTPClient& client,
        std::chrono::milliseconds pause = std::chrono::seconds(1));
};

} // namespace kelvane
