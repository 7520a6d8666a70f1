#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvane {

// The client's error lives in a namespace of its own: the server has an HTTPError of its own
// (an error reply), and two classes of one name in one program would share one vtable and
// one destructor, so one of them would be destroyed as the other.
namespace client {

// A transfer that failed before or while the answer came. An HTTP status is not an error:
// the caller reads it from the response. Cancellation is not an HTTPError either: it travels
// as boost::system::system_error(asio::error::operation_aborted), as everywhere in Asio.
//
// The message names the host and what went wrong, never header values or bodies, so it may
// be logged even when the request carried a key.
class HTTPError : public std::runtime_error {
public:
    enum class Kind {
        invalidURL,     // not an absolute http(s) URL with a host
        insecureURL,    // plain http to a host that is not loopback
        invalidRequest, // a header name or value that would break the request line
        resolve,        // name lookup failed
        connect,        // no TCP connection
        tls,            // handshake or certificate check failed
        timeout,        // connect or idle time-out
        protocol,       // the peer's answer is not readable HTTP
        closed,         // the peer closed the connection before the answer ended
    };

    HTTPError(Kind kind, std::string message);

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace client

std::string_view toString(client::HTTPError::Kind kind);

} // namespace kelvane
