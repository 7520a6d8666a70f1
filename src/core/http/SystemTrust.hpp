#pragma once

namespace boost::asio::ssl {
class context;
}

namespace kelvane {

// Makes `context` verify peers against the system's certificate authorities.
//
// Reading the system bundle (some 140 certificates) costs about 50 ms of CPU, three times that
// under AddressSanitizer, and every client context and every WebSocket connection read its own
// copy. The store is read once for the process and shared: contexts that trust only the system
// never add to it. Throws boost::system::system_error when the system's authorities cannot be
// read; the next call tries again.
void trustSystemAuthorities(boost::asio::ssl::context& context);

} // namespace kelvane
