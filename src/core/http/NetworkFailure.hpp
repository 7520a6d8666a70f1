#pragma once

// Tells a failure of the network itself (no usable answer came: a name that does not
// resolve, a refused or timed-out connection, TLS, a connection closed mid-answer, any
// operating-system error) from a peer that answered, but not as expected. Callers that
// only see `std::exception` use it to choose their reply without knowing the client's types.

#include <exception>

namespace kelvane {

// Cancellation is no network failure.
bool isNetworkFailure(const std::exception& error);

} // namespace kelvane
