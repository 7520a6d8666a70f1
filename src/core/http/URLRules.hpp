#pragma once

#include <string_view>

#include <boost/url/url_view.hpp>

namespace kelvane {

// Where secrets may travel: keys and tokens go only over TLS, or in plain text to this
// machine (local test servers). The HTTP client enforces the same rule for every request.
struct URLRules {
    URLRules() = delete;

    // 127.0.0.0/8, ::1, "localhost" and names under ".localhost".
    static bool isLoopbackHost(const boost::urls::url_view& url);
    // An absolute https URL with a host, or an http URL whose host is loopback; no user info.
    static bool isSafeForSecrets(const boost::urls::url_view& url);
    // The same for a URL given as text; false when it does not parse.
    static bool isSafeForSecrets(std::string_view url);
};

} // namespace kelvane
