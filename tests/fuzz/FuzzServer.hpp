#pragma once

// The real server on 127.0.0.1 against the scripted session, started once per fuzzing
// process, and a raw client that sends one input on a connection of its own and reads until
// the server closes it. Each connection comes from another loopback address, so the login
// slow-down of one address never makes later inputs wait.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane::fuzz {

// The token that opens the admin routes ("Authorization: Bearer fuzz-admin").
inline constexpr std::string_view adminToken = "fuzz-admin";

// Starts the server on first use; its port.
int serverPort();

// Sends `bytes`, then `afterReply` once the head of the server's reply has come (as a
// WebSocket client sends its frames after the upgrade), ends the sending side and reads until
// the server closes the connection. A server that has not closed it after a few seconds
// stalls: the run stops there. What the server sent goes to `reply` when one is given.
void exchange(std::string_view bytes, std::string_view afterReply = {}, std::string* reply = nullptr);

} // namespace kelvane::fuzz
