#include "server/http/SocketFrameReader.hpp"

#include <atomic>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "server/ServerHarness.hpp"
#include "server/http/SocketFrameSink.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// A frame as a client sends it: masked with `mask`, its length in the shortest form unless
// `longForm` asks for the 16-bit one.
std::string clientFrame(unsigned char first, std::string_view payload, std::string_view mask = "\x11\x22\x33\x44",
                        bool masked = true)
{
    std::string frame(1, static_cast<char>(first));
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(maskBit | static_cast<char>(payload.size())));
    } else {
        frame.push_back(static_cast<char>(maskBit | 126));
        frame.push_back(static_cast<char>(payload.size() >> 8));
        frame.push_back(static_cast<char>(payload.size() & 0xFF));
    }
    if (masked) frame.append(mask);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame.push_back(masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i]);
    return frame;
}

std::string code(std::uint16_t c) { return {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}; }

// A connected pair on loopback: what the reader answers arrives at the client.
class SocketFrameReaderTest : public ::testing::Test {
protected:
    static constexpr std::size_t limit = 100;

    SocketFrameReaderTest() : work_(asio::make_work_guard(io_)), server_(asio::make_strand(io_)), client_(io_)
    {
        tcp::acceptor acceptor(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client_.connect(acceptor.local_endpoint());
        acceptor.accept(server_);
        server_.non_blocking(true);
        sink_ = std::make_shared<SocketFrameSink>(server_, nullptr, 10s);
        reader_ = std::make_shared<SocketFrameReader>(server_, sink_, limit, 10s, [this] { ++ended_; });
        thread_ = std::thread([this] { io_.run(); });
    }
    ~SocketFrameReaderTest() override
    {
        asio::post(server_.get_executor(), [this] {
            sink_->detach();
            server_.close();
        });
        work_.reset();
        thread_.join();
    }

    // Everything the server side wrote so far (its writes are done once take() returns).
    std::string answered()
    {
        client_.non_blocking(true);
        std::string got;
        char buffer[512];
        boost::system::error_code ec;
        while (std::size_t n = client_.read_some(asio::buffer(buffer), ec)) got.append(buffer, n);
        return got;
    }

    bool take(std::string_view bytes)
    {
        return reader_->take(
            std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    tcp::socket server_;
    tcp::socket client_;
    std::thread thread_;
    std::shared_ptr<SocketFrameSink> sink_;
    std::shared_ptr<SocketFrameReader> reader_;
    std::atomic<int> ended_{0};
};

TEST_F(SocketFrameReaderTest, FramesAreAnsweredAsTheProtocolAsks)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool goesOn;
        std::string answer;
    };
    const std::string atLimit(limit, 'x');
    const std::vector<Case> cases = {
        {"text", clientFrame(0x81, "hallo"), true, ""},
        {"text at the limit, in two parts",
         clientFrame(0x01, atLimit.substr(0, 60)) + clientFrame(0x80, atLimit.substr(60)), true, ""},
        {"ping between the parts of a message",
         clientFrame(0x02, "ab") + clientFrame(0x89, "hi") + clientFrame(0x80, "cd"), true, "\x8a\x02hi"},
        {"pong", clientFrame(0x8A, "x"), true, ""},
        {"close without a code", clientFrame(0x88, ""), false, std::string("\x88\x00", 2)},
        {"close 1000", clientFrame(0x88, code(1000) + "bye"), false, "\x88\x02" + code(1000)},
        {"close 4999", clientFrame(0x88, code(4999)), false, "\x88\x02" + code(4999)},
        {"close 5000", clientFrame(0x88, code(5000)), false, "\x88\x02" + code(1002)},
        {"close 1005", clientFrame(0x88, code(1005)), false, "\x88\x02" + code(1002)},
        {"close with one byte", clientFrame(0x88, "x"), false, "\x88\x02" + code(1002)},
        {"unmasked", clientFrame(0x81, "hallo", "", false), false, "\x88\x02" + code(1002)},
        {"reserved bit", clientFrame(0xC1, "hallo"), false, "\x88\x02" + code(1002)},
        {"reserved opcode", clientFrame(0x83, "hallo"), false, "\x88\x02" + code(1002)},
        {"continuation of nothing", clientFrame(0x80, "hallo"), false, "\x88\x02" + code(1002)},
        {"text inside a message", clientFrame(0x01, "a") + clientFrame(0x81, "b"), false, "\x88\x02" + code(1002)},
        {"control frame in parts", clientFrame(0x09, "hi"), false, "\x88\x02" + code(1002)},
        {"long control frame", clientFrame(0x89, std::string(126, 'p')), false, "\x88\x02" + code(1002)},
        {"length not in its shortest form", std::string("\x81\xfe\x00\x05\x00\x00\x00\x00hallo", 13), false,
         "\x88\x02" + code(1002)},
        {"text over the limit", clientFrame(0x81, std::string(limit + 1, 'x')), false, "\x88\x02" + code(1009)},
        {"message over the limit in two parts", clientFrame(0x01, atLimit) + clientFrame(0x80, "y"), false,
         "\x88\x02" + code(1009)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reader_ = std::make_shared<SocketFrameReader>(server_, sink_, limit, 10s, [] {});
        EXPECT_EQ(take(c.bytes), c.goesOn);
        EXPECT_EQ(answered(), c.answer);
    }
}

TEST_F(SocketFrameReaderTest, AFrameCutAnywhereIsReadTheSame)
{
    const std::string bytes = clientFrame(0x81, std::string(200, 't')) + clientFrame(0x89, "ping!");
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        reader_ = std::make_shared<SocketFrameReader>(server_, sink_, 1000, 10s, [] {});
        ASSERT_TRUE(take(bytes.substr(0, cut))) << cut;
        ASSERT_TRUE(take(bytes.substr(cut))) << cut;
        ASSERT_EQ(answered(), "\x8a\x05ping!") << cut;
    }
}

TEST_F(SocketFrameReaderTest, ReadsOffTheSocketUntilThePeerCloses)
{
    asio::post(server_.get_executor(), [this] { reader_->start(); });
    asio::write(client_, asio::buffer(clientFrame(0x89, "a") + clientFrame(0x81, "text")));
    std::string pong(3, '\0');
    asio::read(client_, asio::buffer(pong));
    EXPECT_EQ(pong, "\x8a\x01"
                    "a");
    EXPECT_EQ(ended_.load(), 0);
    client_.shutdown(tcp::socket::shutdown_send);
    EXPECT_TRUE(test::eventually([&] { return ended_.load() == 1; }));
}

TEST_F(SocketFrameReaderTest, AfterItsAnswerTheServerWaitsForThePeerToClose)
{
    asio::post(server_.get_executor(), [this] { reader_->start(); });
    // Over the limit, with more of the message still to come.
    asio::write(client_, asio::buffer(clientFrame(0x81, std::string(limit + 50, 'x'))));
    std::string answer(4, '\0');
    asio::read(client_, asio::buffer(answer));
    EXPECT_EQ(answer, "\x88\x02" + code(1009));
    // The server's side is done sending, and it reads on until the peer closes as well.
    char byte;
    boost::system::error_code ec;
    client_.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::eof);
    asio::write(client_, asio::buffer(std::string(300, 'y')));
    EXPECT_EQ(ended_.load(), 0);
    client_.shutdown(tcp::socket::shutdown_send);
    EXPECT_TRUE(test::eventually([&] { return ended_.load() == 1; }));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
