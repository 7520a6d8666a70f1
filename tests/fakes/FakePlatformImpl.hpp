#pragma once

// The state of the fake platform and the parts of its server, shared by the files that make it
// up: the routes (FakePlatformRoutes.cpp), the links over TLS and over plain TCP
// (FakePlatformTLS.cpp, FakePlatformPlain.cpp, both from FakePlatformSession.hpp) and the
// rest (FakePlatform.cpp). Beast's HTTP and WebSocket code over one kind of stream is a minute
// of compile time in a test build; each kind gets a file of its own so the two build side by
// side.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/url/url_view.hpp>

#include "fakes/FakePlatform.hpp"

namespace kelvane::test {

// The fake platform's coroutines take errors as values: a dropped peer is part of its job.
inline constexpr auto platformTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

struct PlatformAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string location{};
};

struct FakePlatform::Impl {
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    explicit Impl(Options o) : options(std::move(o)), sslContext(boost::asio::ssl::context::tls_server) {}

    // One open WebSocket link and what waits to go out on it; touched on the server's thread only.
    struct Link {
        explicit Link(boost::asio::io_context& io) : wake(io) {}
        std::deque<std::pair<bool, std::string>> out;
        boost::asio::steady_timer wake;
        bool closing = false;

        void push(bool binary, std::string data)
        {
            out.emplace_back(binary, std::move(data));
            wake.cancel();
        }
        void close()
        {
            closing = true;
            wake.cancel();
        }
    };

    Options options;
    boost::asio::ssl::context sslContext;
    std::string certificatePEM;
    std::uint16_t port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::string ready = R"({"type":"bereit"})";
    std::vector<std::string> afterReady;
    std::map<std::string, std::string> answers{{"ping", R"({"type":"pong"})"}};
    std::vector<std::string> messages;
    std::vector<std::string> blocks;
    std::vector<std::string> visitorsMessages;
    std::vector<std::string> decodeFrame;
    std::string speaker =
        R"({"sprecher":[{"id":"sp_anna","name":"Anna","farbe":2,"stimmeName":"Rachel","sichtbar":true},)"
        R"({"id":"sp_kaputt","name":17},{"id":"sp_bert","name":"Bert","tempo":"ruhig","akzent":"gb"}]})";
    std::optional<std::string> schedule;
    std::vector<SignIn> signIns;
    std::vector<std::string> emitted;
    std::vector<std::string> visitorsTokens;
    std::vector<RecordedRequest> requests;
    std::size_t openSender = 0;
    // The account routes.
    std::vector<std::string> revoke;
    std::string voices = R"({"auswahl":[]})";
    int voiceStatus = 200;
    std::vector<std::pair<std::string, std::string>> voicesChosen;
    std::map<std::string, std::pair<int, std::string>> glossaryContext;
    std::pair<int, std::string> terms{200, R"({"begriffe":[]})"};
    std::optional<std::pair<int, std::string>> listenersLink;
    std::deque<std::pair<int, std::string>> tokenAnswers;
    std::optional<int> senderRefuse;

    // Declared last: destroyed first, with the suspended connections, while the rest exists.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor{io};
    std::vector<std::weak_ptr<Link>> sender; // server thread only
    std::thread thread;

    void note(auto change)
    {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }

    // The routes (FakePlatformRoutes.cpp).
    bool accessGilt(std::string_view authorization);
    PlatformAnswer signInPage(const boost::urls::url_view& u);
    PlatformAnswer tokenExchange(const std::string& body);
    PlatformAnswer route(const Request& request);

    // One connection's requests and links; the templates are in FakePlatformSession.hpp.
    boost::asio::awaitable<void> accept();
    boost::asio::awaitable<void> tlsOperate(boost::asio::ip::tcp::socket socket);
    boost::asio::awaitable<void> plainOperate(boost::asio::ip::tcp::socket socket);
    template <class WS> boost::asio::awaitable<void> write(WS& ws, std::shared_ptr<Link> link);
    template <class WS> boost::asio::awaitable<void> senderRead(WS& ws, std::shared_ptr<Link> link);
    template <class WS> boost::asio::awaitable<void> visitorsRead(WS& ws, std::shared_ptr<Link> link);
    template <class Stream>
    boost::asio::awaitable<void> websocketSession(Stream stream, Request request, bool isSender);
    template <class Stream> boost::asio::awaitable<void> operate(Stream stream);
};

} // namespace kelvane::test
