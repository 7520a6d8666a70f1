#pragma once

// The state of the fake platform and the parts of its server, shared by the files that make it
// up: the routes (FakePlattformRouten.cpp), the links over TLS and over plain TCP
// (FakePlattformTLS.cpp, FakePlattformPlain.cpp, both from FakePlattformSitzung.hpp) and the
// rest (FakePlattform.cpp). Beast's HTTP and WebSocket code over one kind of stream is a minute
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

#include "fakes/FakePlattform.hpp"

namespace kelvane::test {

// The fake platform's coroutines take errors as values: a dropped peer is part of its job.
inline constexpr auto plattformTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

struct PlattformAntwort {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string location{};
};

struct FakePlattform::Impl {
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
    std::string bereit = R"({"type":"bereit"})";
    std::vector<std::string> nachBereit;
    std::map<std::string, std::string> antworten{{"ping", R"({"type":"pong"})"}};
    std::vector<std::string> nachrichten;
    std::vector<std::string> bloecke;
    std::vector<std::string> besucherNachrichten;
    std::vector<std::string> rahmen;
    std::string sprecher =
        R"({"sprecher":[{"id":"sp_anna","name":"Anna","farbe":2,"stimmeName":"Rachel","sichtbar":true},)"
        R"({"id":"sp_kaputt","name":17},{"id":"sp_bert","name":"Bert","tempo":"ruhig","akzent":"gb"}]})";
    std::optional<std::string> zeitplan;
    std::vector<Anmeldung> anmeldungen;
    std::vector<std::string> ausgegeben;
    std::vector<std::string> besucherTokens;
    std::vector<RecordedRequest> requests;
    std::size_t offeneSender = 0;
    // The account routes.
    std::vector<std::string> widerrufen;
    std::string stimmen = R"({"auswahl":[]})";
    int stimmeStatus = 200;
    std::vector<std::pair<std::string, std::string>> stimmenGewaehlt;
    std::map<std::string, std::pair<int, std::string>> glossarKontext;
    std::pair<int, std::string> begriffe{200, R"({"begriffe":[]})"};
    std::optional<std::pair<int, std::string>> zuhoererLink;
    std::deque<std::pair<int, std::string>> tokenAntworten;
    std::optional<int> senderAblehnen;

    // Declared last: destroyed first, with the suspended connections, while the rest exists.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor{io};
    std::vector<std::weak_ptr<Link>> sender; // server thread only
    std::thread thread;

    void notieren(auto change)
    {
        std::lock_guard lock(mutex);
        change();
        changed.notify_all();
    }

    // The routes (FakePlattformRouten.cpp).
    bool zugangGilt(std::string_view authorization);
    PlattformAntwort anmeldeSeite(const boost::urls::url_view& u);
    PlattformAntwort tokenTausch(const std::string& body);
    PlattformAntwort route(const Request& request);

    // One connection's requests and links; the templates are in FakePlattformSitzung.hpp.
    boost::asio::awaitable<void> annehmen();
    boost::asio::awaitable<void> tlsBedienen(boost::asio::ip::tcp::socket socket);
    boost::asio::awaitable<void> plainBedienen(boost::asio::ip::tcp::socket socket);
    template <class WS> boost::asio::awaitable<void> schreiben(WS& ws, std::shared_ptr<Link> link);
    template <class WS> boost::asio::awaitable<void> senderLesen(WS& ws, std::shared_ptr<Link> link);
    template <class WS> boost::asio::awaitable<void> besucherLesen(WS& ws, std::shared_ptr<Link> link);
    template <class Stream>
    boost::asio::awaitable<void> websocketSitzung(Stream stream, Request request, bool istSender);
    template <class Stream> boost::asio::awaitable<void> bedienen(Stream stream);
};

} // namespace kelvane::test
