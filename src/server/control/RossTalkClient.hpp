#pragma once

// A small RossTalk client for the adapters' self-test: one line out, the first reply line
// back, within a time limit that a silent peer cannot stretch.
//
// One send() at a time; the socket lives on the client's strand.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

namespace kelvane {

class RossTalkClient final : public std::enable_shared_from_this<RossTalkClient> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    static std::shared_ptr<RossTalkClient> create(boost::asio::any_io_executor executor, std::string host,
                                                  std::int64_t port);

    struct Private {};
    RossTalkClient(Private, boost::asio::any_io_executor executor, std::string host, std::int64_t port);

    // Sends the line with CR LF and returns the first reply line. ControlError "RossTalk
    // antwortet nicht" after the time limit, "Connection beendet" when the peer closes
    // without a line; network errors as they are.
    Task<std::string> send(std::string_view line, std::chrono::milliseconds timeout);
    Task<void> close();

private:
    // Its failure as a value: a race of awaitables waits past a branch that throws.
    Task<std::variant<std::string, std::exception_ptr>> roundTrip(std::string line);
    Task<std::string> exchange(std::string line);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::string host_;
    const std::int64_t port_;
    boost::asio::ip::tcp::socket socket_;
    bool connected_ = false;
};

} // namespace kelvane
