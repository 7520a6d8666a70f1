#pragma once

// The check that keeps another site's page from acting with the browser's login cookie; the
// role resolution itself is LiveServer's, since it reads the server's sessions and hooks.

namespace kelvane {

class Request;

// Whether a request that changes something or opens a socket may use the login cookie:
// no Origin header, or one whose host and port are those of the Host header.
bool cookieMayAct(const Request& request);

} // namespace kelvane
