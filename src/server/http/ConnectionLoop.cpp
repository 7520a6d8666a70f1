#include <cctype>
#include <chrono>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <spdlog/spdlog.h>

#include "core/control/ControllerError.hpp"
#include "core/util/AtomicFile.hpp"
#include "server/http/HTTPServerImpl.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using http_detail::noThrow;

namespace {

HTTPMethod methodOf(http::verb verb)
{
    switch (verb) {
    case http::verb::get: return HTTPMethod::get;
    case http::verb::head: return HTTPMethod::head;
    case http::verb::post: return HTTPMethod::post;
    case http::verb::put: return HTTPMethod::put;
    case http::verb::patch: return HTTPMethod::patch;
    case http::verb::delete_: return HTTPMethod::del;
    case http::verb::options: return HTTPMethod::options;
    default: return HTTPMethod::other;
    }
}

std::optional<SocketAddress> addressOf(const tcp::endpoint& endpoint)
{
    SocketAddress a;
    a.ip = endpoint.address();
    a.port = endpoint.port();
    return a;
}

struct ConnectionPeer final : PeerAddressContext {
    std::optional<SocketAddress> remoteAddress;
    std::optional<SocketAddress> localAddress;
    const std::optional<SocketAddress>& remote() const override { return remoteAddress; }
    const std::optional<SocketAddress>& local() const override { return localAddress; }
};

class BodyReader final : public BodySource {
public:
    BodyReader(http_detail::Connection& connection, beast::flat_buffer& buffer,
               http::request_parser<http::empty_body>& parser, std::chrono::milliseconds timeout)
        : connection_(connection), buffer_(buffer), parser_(parser), timeout_(timeout), done_(parser.is_done())
    {
    }

    bool finished() const { return done_; }

    // The route's bound, named: a file that does not fit says how large it may be.
    static HTTPError tooLarge(std::size_t limit)
    {
        return HTTPError(413, "Anfrage zu groß (höchstens " + byteCountText(limit) + ")");
    }

    asio::awaitable<std::string> read(std::size_t limit) override
    {
        if (done_) co_return std::move(body_);
        // Refused at once, without reading: the connection closes after the reply.
        if (auto length = parser_.content_length(); length && *length > limit) throw tooLarge(limit);
        if (auto expect = parser_.get()[http::field::expect]; equalsIgnoringCase(expect, "100-continue")) {
            static constexpr std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            connection_.expiresAfter(timeout_);
            co_await asio::async_write(connection_.socket, asio::buffer(proceed.data(), proceed.size()), use_awaitable);
        }
        http::request_parser<http::string_body> parser{std::move(parser_)};
        // Chunked bodies are counted while they are read.
        parser.body_limit(limit);
        // A body of known length gets exactly its size reserved. One without would grow by
        // doubling, copying itself each time (an 80 MiB upload would pass through 128 MiB with
        // the 64 MiB before it): the limit is reserved instead, which costs address space only
        // until the bytes arrive.
        if (!parser.content_length()) parser.get().body().reserve(limit);
        connection_.expiresAfter(timeout_);
        auto [ec, n] = co_await http::async_read(connection_.socket, buffer_, parser, noThrow);
        connection_.expiresNever();
        if (ec == http::error::body_limit) throw tooLarge(limit);
        // A malformed body is the client's fault; the connection closes after the answer,
        // since the rest of the body cannot be found. That includes one the client ended
        // early (a half-close after a chunk shorter than its size, chunked framing with bare
        // line feeds, which never finds its line ends): the client may still read the answer.
        if (ec && ec.category() == http::make_error_code(http::error::bad_chunk).category()) throw HTTPError(400);
        if (ec) throw boost::system::system_error(ec);
        done_ = true;
        co_return std::move(parser.get().body());
    }

private:
    http_detail::Connection& connection_;
    beast::flat_buffer& buffer_;
    http::request_parser<http::empty_body>& parser_;
    std::chrono::milliseconds timeout_;
    bool done_;
    std::string body_;
};

// The last coding of a Transfer-Encoding list, lower-cased.
std::string lastCoding(std::string_view list)
{
    const auto comma = list.rfind(',');
    std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    std::string out(last);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A head whose body or target a proxy in front of us could read differently: no Host or more
// than one, or a body whose framing is not plainly chunked or plainly by length. Answered 400
// and closed, since nothing after it can be trusted to start a request.
bool ambiguousHead(const http::request_parser<http::empty_body>& parser)
{
    const auto& fields = parser.get();
    const auto hosts = fields.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && fields.version() >= 11)) return true;
    if (fields.count(http::field::transfer_encoding) == 0) return false;
    if (fields.count(http::field::content_length) > 0) return true;
    std::string list;
    const auto [first, end] = fields.equal_range(http::field::transfer_encoding);
    for (auto it = first; it != end; ++it) {
        if (!list.empty()) list += ',';
        list += it->value();
    }
    return lastCoding(list) != "chunked";
}

} // namespace

// How a request appears in the log: method and path, never the query (it may hold tokens).
std::string HTTPServer::Impl::logTarget(const Request& request)
{
    return std::string(toString(request.method)) + " " + std::string(request.path());
}

asio::awaitable<Response> HTTPServer::Impl::handle(Request& request, LiveRequestContext& context)
{
    std::optional<HTTPError> failure;
    try {
        co_return co_await router->respond(request, context);
    } catch (const HTTPError& e) {
        failure = e;
    } catch (const ControllerError& e) {
        failure.emplace(e.kind() == ControllerError::Kind::badRequest ? 400 : 503, e.text());
    } catch (const StoreLimitError& e) {
        failure.emplace(400, e.what());
    } catch (const WriteError& e) {
        // The change is not on disk: the answer says so in the store's words.
        logger->error("Anfrage {} fehlgeschlagen: {}", logTarget(request), e.what());
        failure.emplace(500, e.what());
    } catch (const std::exception& e) {
        logger->error("Anfrage {} fehlgeschlagen: {}", logTarget(request), e.what());
        failure.emplace(500);
    }
    Response reply = errorResponse(*failure);
    if (failure->status() == 413) reply.closeConnection = true;
    co_return reply;
}

// The head of the next request, parsed from what is buffered and read further only when
// that is not all of it: a request that arrived whole costs no asynchronous step here.
// The whole head must arrive within the header time-out once it is waited for.
asio::awaitable<boost::system::error_code> HTTPServer::Impl::readHead(Connection& connection,
                                                                      beast::flat_buffer& buffer,
                                                                      http::request_parser<http::empty_body>& parser)
{
    bool waiting = false;
    while (true) {
        if (buffer.size() > 0) {
            boost::system::error_code ec;
            std::size_t used = 0;
            try {
                used = parser.put(buffer.data(), ec);
            } catch (const std::length_error&) {
                // A single field of 64 KiB or more, which Beast cannot hold even when the
                // whole head is within the limit: refused like any head too large.
                co_return http::error::header_limit;
            }
            buffer.consume(used);
            if (ec && ec != http::error::need_more) co_return ec;
            if (parser.is_header_done()) co_return boost::system::error_code{};
            // Part of the head was taken and more of it is buffered.
            if (!ec && used > 0 && buffer.size() > 0) continue;
        }
        if (!waiting) {
            connection.expiresAfter(options.headerTimeout);
            waiting = true;
        }
        auto [ec, n] = co_await connection.socket.async_read_some(buffer.prepare(8192), noThrow);
        if (ec == asio::error::eof) {
            if (!parser.got_some()) co_return http::error::end_of_stream;
            boost::system::error_code eofError;
            parser.put_eof(eofError);
            co_return eofError ? eofError : http::error::partial_message;
        }
        if (ec) co_return ec;
        buffer.commit(n);
    }
}

// `self` keeps the server state alive for as long as the connection runs.
asio::awaitable<void> HTTPServer::Impl::serve(std::shared_ptr<Impl> self, std::shared_ptr<Connection> connection)
{
    (void)self;
    auto& socket = connection->socket;
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    // Replies are first sent straight away (see sendAll in ResponseWriter.cpp).
    socket.non_blocking(true, ec);
    std::optional<SocketAddress> remote, local;
    if (auto e = socket.remote_endpoint(ec); !ec) remote = addressOf(e);
    if (auto e = socket.local_endpoint(ec); !ec) local = addressOf(e);

    beast::flat_buffer buffer;
    std::string head;
    bool first = true;
    std::unique_ptr<QuickState> quickState;
    ConnectionPeer peer;
    if (quick) {
        quickState = std::make_unique<QuickState>();
        peer.remoteAddress = remote;
        peer.localAddress = local;
    }
    while (true) {
        if (buffer.size() == 0) {
            connection->expiresAfter(first ? options.headerTimeout : options.idleTimeout);
            auto [rec, n] = co_await socket.async_read_some(buffer.prepare(8192), noThrow);
            if (rec) co_return;
            buffer.commit(n);
        }
        first = false;
        if (quickState) {
            const QuickStep step = answerQuickly(*connection, buffer, *quickState, peer);
            if (step == QuickStep::broken) co_return;
            bool sent = true;
            if (step == QuickStep::pending) sent = co_await finishQuickly(*connection, *quickState);
            if (!sent) co_return;
            if (step != QuickStep::declined) {
                if (quickState->keepAlive) continue;
                co_await lingeringClose(*connection);
                co_return;
            }
        }
        http::request_parser<http::empty_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(options.headerLimit));
        // Each route checks its own limit when it reads the body.
        parser.body_limit(boost::none);
        const auto hec = co_await readHead(*connection, buffer, parser);
        connection->expiresNever();
        if (hec == http::error::end_of_stream || hec == asio::error::eof || hec == asio::error::operation_aborted ||
            hec == asio::error::connection_reset || hec == asio::error::bad_descriptor)
            co_return;
        Request request;
        if (hec) {
            Response refusal(hec == http::error::header_limit ? 431 : 400);
            co_await writeAndClose(*connection, head, request, refusal);
            co_return;
        }
        const auto& fields = parser.get();
        if (static_cast<std::size_t>(std::distance(fields.begin(), fields.end())) > options.maxHeaderFields) {
            Response refusal(431);
            co_await writeAndClose(*connection, head, request, refusal);
            co_return;
        }
        if (ambiguousHead(parser)) {
            Response refusal(400);
            co_await writeAndClose(*connection, head, request, refusal);
            co_return;
        }
        request.method = methodOf(fields.method());
        request.target = std::string(fields.target());
        request.headers.reserve(16);
        for (const auto& field : fields)
            request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
        const bool keepAliveAsked = fields.keep_alive();

        LiveRequestContext context;
        context.remoteAddress = remote;
        context.localAddress = local;
        context.logger = logger.get();

        if (websocket::is_upgrade(fields)) {
            if (const auto* route = webSockets->match(request.path(), context)) {
                // An open socket may stay for hours: it keeps none of the request's buffers.
                buffer.clear();
                buffer.shrink_to_fit();
                head = std::string();
                co_await upgrade(connection, parser, head, request, context, *route);
                co_return;
            }
        }

        BodyReader body(*connection, buffer, parser, options.idleTimeout);
        request.body = &body;
        Response reply = co_await handle(request, context);
        // An unread body would be taken for the next request: close instead.
        const bool keepAlive = keepAliveAsked && !reply.closeConnection && body.finished();
        const bool written = co_await write(*connection, head, request, reply, keepAlive);
        if (!written) co_return;
        if (!keepAlive) {
            co_await lingeringClose(*connection);
            co_return;
        }
    }
}

} // namespace kelvane
