#pragma once

// The login cookie, and the check that keeps another site's page from acting with it; the
// role resolution itself is LiveServer's, since it reads the server's sessions and hooks.

#include <string_view>

namespace kelvane {

class Request;

// The name of the cookie that carries a login session.
inline constexpr std::string_view loginCookieName = "dirazodevoz_avivavi";

// Whether a request that changes something or opens a socket may use the login cookie:
// no Origin header, or one whose host and port are those of the Host header.
bool cookieMayAct(const Request& request);

} // namespace kelvane
