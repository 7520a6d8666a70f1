/*
 * Performs HTTP/1.1 requests over plain TCP or TLS as coroutines and hands the answer back either
 * piece by piece or as one collected body. A request is checked and built first, then sent on a
 * kept connection or a freshly made one, and the header is read before the caller gets a reader.
 * The reader pulls the body through a fixed-size buffer and, at the end, returns the connection to
 * the pool or closes it. TLS settings and the pool live in one shared object that requests in
 * progress keep alive. Failures surface as HTTPError with a kind, cancellation as a system_error.
 */
#include "core/http/HTTPClient.hpp"

#include <array>
#include <limits>
#include <mutex>
#include <tuple>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>
#include <openssl/ssl.h>

#include "core/http/HTTPError.hpp"
#include "core/http/SystemTrust.hpp"
#include "core/http/URLRules.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Completions deliver the error code as a value instead of throwing, so each step can choose its
// own HTTPError kind or a retry.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
// Upper bound for the body bytes that one readSome call can add.
constexpr std::size_t pieceSize = 16 * 1024;

// Independent of the locale, unlike std::tolower, so header names and schemes compare the same
// everywhere.
char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerASCII(a[i]) != lowerASCII(b[i])) return false;
    return true;
}

bool isTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61). '@' becomes
    // 0x60, just below 'a', and bytes from 0x80 up stay above 'z', so neither slips in.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view s)
{
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!isTokenChar(c)) return false;
    return true;
}

// Field values may hold visible characters, blanks and tabs, and bytes of UTF-8 text;
// CR, LF and other controls would let a value end the header early.
bool isFieldValue(std::string_view s)
{
    // Iterating as unsigned char matters: with a signed char, UTF-8 bytes would be negative and
    // fail the test below 0x20.
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    return true;
}

// Cancellation keeps Asio's own error instead of becoming an HTTPError, so callers can tell it
// from a failed request.
[[noreturn]] void throwCancelled() { throw boost::system::system_error(asio::error::operation_aborted); }

} // namespace

std::optional<std::string> HTTPHeaders::get(std::string_view name) const
{
    // The first match in stored order wins; later fields of the same name are not joined to it.
    for (const auto& [n, v] : fields_)
        if (equalsIgnoringCase(n, name)) return v;
    return std::nullopt;
}

// A connection kept for the next request: its host key and executor, its stream(s).
struct KeptConnection {
    std::string key;
    asio::any_io_executor executor;
    std::unique_ptr<beast::tcp_stream> plain;
    std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> secure;
    // Time of the return to the pool, from which the idle limit is counted.
    std::chrono::steady_clock::time_point since;
};

// State common to copies of a client and its running requests. It is held as const, so the context
// and the pool are mutable; the pool needs the mutex, the plain settings do not.
struct HTTPClient::Shared {
    explicit Shared(const HTTPClientOptions& options)
        : context(ssl::context::tls_client), userAgent(options.userAgent),
          plainHTTPToAnyHost(options.plainHTTPToAnyHost), keepAlive(options.keepAlive),
          keepAliveIdle(options.keepAliveIdle)
    {
        SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
        context.set_verify_mode(ssl::verify_peer);
        // A given CA replaces the system's authorities rather than adding to them.
        if (options.trustedCaPem) {
            context.add_certificate_authority(asio::buffer(*options.trustedCaPem));
        } else {
            trustSystemAuthorities(context);
        }
    }

    // Configured once here, then only read: OpenSSL allows creating connections from one
    // context on many threads.
    mutable ssl::context context;
    std::string userAgent;
    bool plainHTTPToAnyHost;
    bool keepAlive;
    std::chrono::milliseconds keepAliveIdle;

    // Kept connections; any coroutine of any executor may take or return one.
    static constexpr std::size_t keptLimit = 4;
    mutable std::mutex keptMutex;
    mutable std::vector<KeptConnection> kept;

    // A kept connection of this host for this executor that has not idled too long.
    std::optional<KeptConnection> take(const std::string& key, const asio::any_io_executor& executor) const
    {
        // Expired connections are gathered under the lock and closed after it is released, so
        // socket calls do not hold up other requests.
        std::vector<KeptConnection> stale;
        std::optional<KeptConnection> found;
        {
            std::lock_guard lock(keptMutex);
            const auto now = std::chrono::steady_clock::now();
            for (auto it = kept.begin(); it != kept.end();) {
                // Expiry is tested before the match and for every host, so an expired entry is
                // never handed out. With a limit of 30 s, one idle for 31 s is closed even if its
                // key fits.
                if (now - it->since > keepAliveIdle) {
                    stale.push_back(std::move(*it));
                    // erase returns the next element, so the iterator advances only in the branch
                    // that removes nothing.
                    it = kept.erase(it);
                } else if (!found && it->key == key && it->executor == executor) {
                    found = std::move(*it);
                    it = kept.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& connection : stale) closeKept(connection);
        return found;
    }

    void give(KeptConnection connection) const
    {
        std::optional<KeptConnection> dropped;
        {
            std::lock_guard lock(keptMutex);
            kept.push_back(std::move(connection));
            // The newest entry is at the back, so the front one was returned earliest. With four
            // kept, a fifth pushes that one out; since each call adds one, dropping one restores
            // the limit.
            if (kept.size() > keptLimit) {
                dropped = std::move(kept.front());
                kept.erase(kept.begin());
            }
        }
        if (dropped) closeKept(*dropped);
    }

    ~Shared()
    {
        // No lock is needed: requests and readers that use the pool hold a shared_ptr, so none of
        // them is left when this runs.
        for (auto& connection : kept) closeKept(connection);
    }

    static void closeKept(KeptConnection& connection)
    {
        // The peer may already have gone, so errors from shutting down and closing are of no
        // interest.
        error_code ignored;
        auto& socket =
            connection.secure ? beast::get_lowest_layer(*connection.secure).socket() : connection.plain->socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }
};

// State of one request and its answer. At most one of the two streams is set: secure for https,
// plain for http. Parser and buffer serve a single answer, so a repeated request needs a new Impl.
struct HTTPResponseReader::Impl {
    std::unique_ptr<beast::tcp_stream> plain;
    std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> secure;
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::buffer_body> parser;
    std::chrono::milliseconds idleTimeout{30'000};
    std::string host;
    // Where a finished connection goes when it may be kept (keep-alive clients only).
    std::shared_ptr<const HTTPClient::Shared> keeper;
    std::string keptKey;

    int status = 0;
    std::string reason;
    HTTPHeaders headers;
    // Set once the stream is closed or handed to the pool; from then on nothing here may touch it.
    // done, by contrast, means the body was read to its end.
    bool closed = false;
    bool done = false;
    std::array<char, pieceSize> piece{};

    // Needs a stream: with neither pointer set this would dereference null, which is why close()
    // asks hasStream() first.
    beast::tcp_stream& tcp() { return secure ? beast::get_lowest_layer(*secure) : *plain; }
    bool hasStream() const { return secure || plain; }

    // The answer was read to its end: keep the connection when client and server both allow it.
    void finish()
    {
        if (closed) return;
        // Bytes left in the buffer would be lost with this Impl and would put the next answer on
        // that connection out of step, so the connection is kept only when the buffer is empty.
        if (keeper && parser.keep_alive() && buffer.size() == 0) {
            // Marked closed before the streams are moved away, so a later close(), for example
            // from the reader's destructor, leaves the pooled connection alone.
            closed = true;
            auto& lowestStream = tcp();
            // The read deadline would otherwise still apply to the idle stream; the next request
            // sets its own.
            lowestStream.expires_never();
            KeptConnection kept{keptKey, lowestStream.get_executor(), std::move(plain), std::move(secure),
                                std::chrono::steady_clock::now()};
            keeper->give(std::move(kept));
            return;
        }
        close();
    }

    void close()
    {
        if (closed) return;
        closed = true;
        if (!hasStream()) return;
        error_code ignored;
        auto& socket = tcp().socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    [[noreturn]] void fail(const error_code& ec, std::string_view during)
    {
        // Closing comes first because every path below throws; a failed connection therefore never
        // reaches the pool.
        close();
        if (ec == asio::error::operation_aborted) throwCancelled();
        client::HTTPError::Kind kind = client::HTTPError::Kind::protocol;
        // Beast reports an expired stream deadline with its own code, distinct from
        // operation_aborted, so a timeout is not mistaken for cancellation.
        if (ec == beast::error::timeout) {
            kind = client::HTTPError::Kind::timeout;
        } else if (ec == asio::error::eof || ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message ||
                   ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
                   ec == ssl::error::stream_truncated) {
            kind = client::HTTPError::Kind::closed;
        } else if (ec.category() == asio::error::get_ssl_category()) {
            kind = client::HTTPError::Kind::tls;
        }
        throw client::HTTPError(kind, std::string(during) + " " + host + ": " + ec.message());
    }

    // One read of whatever arrived; appends body bytes to `out`.
    asio::awaitable<void> readSome(std::string& out)
    {
        auto& body = parser.get().body();
        // The parser advances these two as it writes, so they are set back to the whole piece
        // before each read.
        body.data = piece.data();
        body.size = piece.size();
        tcp().expires_after(idleTimeout);
        // One co_await per statement (g++ 12 co_await temporaries, CONTRIBUTING.md).
        error_code ec;
        if (secure) {
            std::tie(ec, std::ignore) = co_await bhttp::async_read_some(*secure, buffer, parser, tuple_awaitable);
        } else {
            std::tie(ec, std::ignore) = co_await bhttp::async_read_some(*plain, buffer, parser, tuple_awaitable);
        }
        // need_buffer merely says that the piece is full while more body follows; the next call
        // offers the space again.
        if (ec == bhttp::error::need_buffer) ec = {};
        // A TLS peer that ends an unframed body by closing without close_notify: the same
        // end of body as a plain EOF.
        if (ec == ssl::error::stream_truncated && !parser.chunked() && !parser.content_length()) {
            // Chunked or length-framed bodies do not come here: their truncation goes on to fail()
            // as kind closed, so a cut-off body is not taken for a whole one.
            error_code eofError;
            parser.put_eof(eofError);
            ec = eofError;
        }
        if (ec) fail(ec, "Lesen von");
        // body.size now holds the unused space. With 16384 offered and 15000 left, 1384 bytes are
        // appended.
        out.append(piece.data(), piece.size() - body.size);
        if (parser.is_done()) {
            done = true;
            finish();
        }
    }
};

HTTPResponseReader::HTTPResponseReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HTTPResponseReader::HTTPResponseReader(HTTPResponseReader&&) noexcept = default;
HTTPResponseReader& HTTPResponseReader::operator=(HTTPResponseReader&&) noexcept = default;

HTTPResponseReader::~HTTPResponseReader()
{
    // A moved-from reader has no Impl. Otherwise an answer dropped midway closes its connection,
    // since the unread rest makes it useless for another request.
    if (impl_) impl_->close();
}

int HTTPResponseReader::status() const { return impl_->status; }
const std::string& HTTPResponseReader::reason() const { return impl_->reason; }
const HTTPHeaders& HTTPResponseReader::headers() const { return impl_->headers; }
bool HTTPResponseReader::finished() const { return impl_->done; }

void HTTPResponseReader::close() { impl_->close(); }

asio::awaitable<std::optional<std::string>> HTTPResponseReader::read()
{
    Impl& impl = *impl_;
    std::string out;
    // A read may consume only framing, such as a chunk header, and yield no body bytes. Looping
    // keeps an empty string from reaching the caller, for whom nullopt marks the end.
    while (out.empty()) {
        if (impl.done || impl.closed) co_return std::nullopt;
        co_await impl.readSome(out);
    }
    co_return out;
}

asio::awaitable<std::string> HTTPResponseReader::readAll(std::size_t limit)
{
    // The loop goes on while the size equals the limit, because a body of exactly that length may
    // still need its end read. Memory stays within the limit plus one piece before the cut.
    Impl& impl = *impl_;
    std::string out;
    while (!impl.done && !impl.closed && out.size() <= limit) co_await impl.readSome(out);
    if (out.size() > limit) {
        out.resize(limit);
        impl.close();
    }
    co_return out;
}

// Copies of the client share this object, and with it the TLS context and the kept connections.
HTTPClient::HTTPClient(HTTPClientOptions options) : shared_(std::make_shared<const Shared>(options)) {}

namespace {

// Resolves, connects and (for https) shakes hands; the streams are made on the caller's executor.
asio::awaitable<void> httpConnectFresh(HTTPResponseReader::Impl& impl, const HTTPClient::Shared& shared,
                                       const HTTPRequest& request, boost::urls::url_view url, std::string host,
                                       std::string port, bool tls)
{
    auto executor = co_await asio::this_coro::executor;
    if (tls) {
        impl.secure = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(executor, shared.context);
    } else {
        impl.plain = std::make_unique<beast::tcp_stream>(executor);
    }
    // One deadline spans resolving, connecting and the handshake. With a 10 s timeout and 3 s
    // spent on the name, 7 s remain for the other two.
    const auto connectDeadline = std::chrono::steady_clock::now() + request.connectTimeout;

    // The resolver has no deadline of its own; a timer cancels it.
    auto resolver = std::make_shared<tcp::resolver>(executor);
    asio::steady_timer resolveTimer(executor, connectDeadline);
    auto timedOut = std::make_shared<bool>(false);
    // The handler owns both pointers by value, because it can still run after this coroutine's
    // frame is gone.
    resolveTimer.async_wait([resolver, timedOut](error_code ec) {
        // An error here means the timer was cancelled since the resolver answered in time.
        if (ec) return;
        *timedOut = true;
        resolver->cancel();
    });
    auto result1 = co_await resolver->async_resolve(host, port, tuple_awaitable);
    auto& resolveError = std::get<0>(result1);
    auto& endpoints = std::get<1>(result1);
    resolveTimer.cancel();
    // Asked before operation_aborted, because the timer's own cancel ends the resolver with that
    // same code and would otherwise look like a cancellation by the caller.
    if (*timedOut)
        throw client::HTTPError(client::HTTPError::Kind::timeout, "Namensauflösung von " + host + " dauert zu lange");
    if (resolveError == asio::error::operation_aborted) throwCancelled();
    if (resolveError)
        throw client::HTTPError(client::HTTPError::Kind::resolve,
                                "Namensauflösung von " + host + ": " + resolveError.message());

    auto& stream = impl.tcp();
    // Not renewed before the handshake, so that step runs under the same deadline.
    stream.expires_at(connectDeadline);
    auto result2 = co_await stream.async_connect(endpoints, tuple_awaitable);
    auto& connectError = std::get<0>(result2);
    auto& endpoint = std::get<1>(result2);
    if (connectError) {
        if (connectError == asio::error::operation_aborted) throwCancelled();
        if (connectError == beast::error::timeout)
            throw client::HTTPError(client::HTTPError::Kind::timeout, "Verbindung zu " + host + " dauert zu lange");
        throw client::HTTPError(client::HTTPError::Kind::connect,
                                "Keine Verbindung zu " + host + ": " + connectError.message());
    }
    // A name such as "localhost" could resolve elsewhere; plain text only stays on this machine.
    if (!tls && !shared.plainHTTPToAnyHost && !endpoint.address().is_loopback()) {
        // Checked against the address actually reached, and before any byte of the request is
        // sent.
        impl.close();
        throw client::HTTPError(client::HTTPError::Kind::insecureURL,
                                "Unverschlüsseltes http nur zu diesem Rechner erlaubt");
    }

    if (tls) {
        auto& secure = *impl.secure;
        // SNI is for names only; an address literal is checked against the certificate's IP entries.
        if (url.host_type() == boost::urls::host_type::name &&
            !SSL_set_tlsext_host_name(secure.native_handle(), host.c_str()))
            throw client::HTTPError(client::HTTPError::Kind::tls, "TLS-Servername für " + host + " nicht setzbar");
        // verify_peer checks the certificate chain; the callback ties the certificate to this
        // host. Without the callback, a valid certificate for some other name would be accepted.
        secure.set_verify_mode(ssl::verify_peer);
        secure.set_verify_callback(ssl::host_name_verification(host));
        auto result3 = co_await secure.async_handshake(ssl::stream_base::client, tuple_awaitable);
        auto& handshakeError = std::get<0>(result3);
        if (handshakeError) {
            // Through fail() an expired deadline keeps the kind timeout; apart from cancellation,
            // other handshake errors, a closed connection included, are reported as tls.
            if (handshakeError == beast::error::timeout) impl.fail(handshakeError, "TLS-Verbindung zu");
            impl.close();
            if (handshakeError == asio::error::operation_aborted) throwCancelled();
            throw client::HTTPError(client::HTTPError::Kind::tls,
                                    "TLS-Verbindung zu " + host + ": " + handshakeError.message());
        }
    }
}

// Sends the request and reads the answer's header; the error and what was being done.
asio::awaitable<std::pair<error_code, const char*>> httpSendHead(HTTPResponseReader::Impl& impl,
                                                                 bhttp::request<bhttp::string_body>& message,
                                                                 const HTTPRequest& request)
{
    // Errors are returned, not thrown, so that openRequest can still decide to repeat the request.
    auto& stream = impl.tcp();
    const bool tls = impl.secure != nullptr;
    // This deadline covers the whole write, however many pieces it takes; waiting for the header
    // gets a new one.
    stream.expires_after(request.idleTimeout);
    error_code writeError;
    if (tls) {
        std::tie(writeError, std::ignore) = co_await bhttp::async_write(*impl.secure, message, tuple_awaitable);
    } else {
        std::tie(writeError, std::ignore) = co_await bhttp::async_write(*impl.plain, message, tuple_awaitable);
    }
    if (writeError) {
        std::pair<error_code, const char*> failed{writeError, "Senden an"};
        co_return failed;
    }

    // The answer to HEAD announces a body that never comes.
    if (request.method == "HEAD") impl.parser.skip(true);
    impl.parser.header_limit(64 * 1024);
    // Beast's default body limit would make long answers fail. readAll applies the caller's limit
    // instead, and read leaves the amount to its caller.
    impl.parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_after(request.idleTimeout);
    error_code readError;
    if (tls) {
        std::tie(readError, std::ignore) =
            co_await bhttp::async_read_header(*impl.secure, impl.buffer, impl.parser, tuple_awaitable);
    } else {
        std::tie(readError, std::ignore) =
            co_await bhttp::async_read_header(*impl.plain, impl.buffer, impl.parser, tuple_awaitable);
    }
    std::pair<error_code, const char*> outcome{readError, "Antwort von"};
    co_return outcome;
}

bool httpIsStaleConnection(const error_code& ec)
{
    // These codes mean that the peer ended the connection. Timeouts and cancellation are not among
    // them, so they do not lead to a second sending.
    return ec == asio::error::eof || ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message ||
           ec == asio::error::connection_reset || ec == asio::error::broken_pipe || ec == ssl::error::stream_truncated;
}

// Runs one request up to the answer's header. Address, method and header fields are checked before
// any connection is taken or made, so an invalid request costs no network traffic.
asio::awaitable<HTTPResponseReader> openRequest(std::shared_ptr<const HTTPClient::Shared> shared, HTTPRequest request)
{
    auto parsed = boost::urls::parse_absolute_uri(request.url);
    if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty())
        throw client::HTTPError(client::HTTPError::Kind::invalidURL, "Ungültige Adresse");
    // A view into request.url, valid as long as that string is unchanged in this frame; moving the
    // body out later does not affect it.
    const boost::urls::url_view url = *parsed;
    const std::string scheme = [&] {
        std::string s(url.scheme());
        for (char& c : s) c = lowerASCII(c);
        return s;
    }();
    if (scheme != "https" && scheme != "http")
        throw client::HTTPError(client::HTTPError::Kind::invalidURL, "Nicht unterstütztes Protokoll " + scheme);
    if (!URLRules::isSafeForSecrets(url))
        throw client::HTTPError(client::HTTPError::Kind::insecureURL,
                                "Unverschlüsseltes http nur zu diesem Rechner erlaubt");
    const bool tls = scheme == "https";

    std::string host;
    // Address literals are written without the brackets of the URL form, "[::1]" becoming "::1",
    // as the resolver and the certificate check expect.
    switch (url.host_type()) {
    case boost::urls::host_type::ipv4: host = url.host_ipv4_address().to_string(); break;
    case boost::urls::host_type::ipv6: host = url.host_ipv6_address().to_string(); break;
    case boost::urls::host_type::name: host = url.host(); break;
    default: throw client::HTTPError(client::HTTPError::Kind::invalidURL, "Nicht unterstützte Host-Angabe");
    }
    // No conditional expression of class type in this coroutine (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::string port = tls ? "443" : "80";
    if (url.has_port()) port = url.port();

    bhttp::request<bhttp::string_body> message;
    message.version(11);
    // The method is written into the request line as it stands, so a blank or line break in it
    // would alter the request.
    if (!isToken(request.method)) throw client::HTTPError(client::HTTPError::Kind::invalidRequest, "Ungültige Methode");
    message.method_string(request.method);
    std::string target(url.encoded_path());
    if (target.empty()) target = "/";
    if (url.has_query()) target += "?" + std::string(url.encoded_query());
    message.target(target);
    message.set(bhttp::field::host, std::string(url.encoded_host_and_port()));
    if (!shared->keepAlive) message.set(bhttp::field::connection, "close");
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isFieldValue(value))
            throw client::HTTPError(client::HTTPError::Kind::invalidRequest, "Ungültiges Header-Feld");
        // insert keeps repeated names as separate fields, where set would leave just the last one.
        message.insert(name, value);
    }
    if (!request.headers.contains("user-agent")) message.set(bhttp::field::user_agent, shared->userAgent);
    message.body() = std::move(request.body);
    // Must follow the body, from whose size it derives Content-Length.
    message.prepare_payload();

    auto executor = co_await asio::this_coro::executor;
    const std::string keptKey = scheme + "://" + host + ":" + port;
    auto impl = std::make_unique<HTTPResponseReader::Impl>();
    impl->host = host;
    impl->idleTimeout = request.idleTimeout;
    bool reused = false;
    if (shared->keepAlive) {
        // Set for new connections too; without a keeper, finish() closes instead of returning the
        // connection.
        impl->keeper = shared;
        impl->keptKey = keptKey;
        if (auto kept = shared->take(keptKey, executor)) {
            impl->plain = std::move(kept->plain);
            impl->secure = std::move(kept->secure);
            reused = true;
        }
    }
    if (!reused) co_await httpConnectFresh(*impl, *shared, request, url, host, port, tls);
    auto sent = co_await httpSendHead(*impl, message, request);
    // A kept connection that the server closed while it idled fails before any byte of the
    // answer: the request goes once more on a new connection.
    if (sent.first && reused && httpIsStaleConnection(sent.first)) {
        // A new Impl brings an unused parser and an empty buffer. The message was passed by
        // reference and still holds its body, so it can be sent again. There is no loop: a second
        // failure is reported.
        auto fresh = std::make_unique<HTTPResponseReader::Impl>();
        fresh->host = host;
        fresh->idleTimeout = request.idleTimeout;
        fresh->keeper = impl->keeper;
        fresh->keptKey = keptKey;
        impl->close();
        impl = std::move(fresh);
        co_await httpConnectFresh(*impl, *shared, request, url, host, port, tls);
        sent = co_await httpSendHead(*impl, message, request);
    }
    if (sent.first) impl->fail(sent.first, sent.second);

    const auto& head = impl->parser.get();
    impl->status = static_cast<int>(head.result_int());
    impl->reason = std::string(head.reason());
    for (const auto& field : head) impl->headers.add(std::string(field.name_string()), std::string(field.value()));
    // Answers without a body, such as 204, Content-Length: 0 or those to HEAD, are complete after
    // the header. The connection goes back here, and the first read() returns nullopt.
    if (impl->parser.is_done()) {
        impl->done = true;
        impl->finish();
    }
    co_return HTTPResponseReader(std::move(impl));
}

asio::awaitable<HTTPResponse> fetchRequest(std::shared_ptr<const HTTPClient::Shared> shared, HTTPRequest request,
                                           std::size_t bodyLimit)
{
    // The reader is local to this coroutine, so an exception while the body is read also closes
    // the connection.
    HTTPResponseReader reader = co_await openRequest(std::move(shared), std::move(request));
    HTTPResponse response;
    response.status = reader.status();
    response.headers = reader.headers();
    response.body = co_await reader.readAll(bodyLimit);
    response.truncated = !reader.finished();
    co_return response;
}

} // namespace

// Plain functions that copy the request into the coroutine's own frame (see the header).
asio::awaitable<HTTPResponseReader> HTTPClient::open(const HTTPRequest& request) const
{
    HTTPRequest copy = request;
    return openRequest(shared_, std::move(copy));
}

asio::awaitable<HTTPResponse> HTTPClient::fetch(const HTTPRequest& request, std::size_t bodyLimit) const
{
    HTTPRequest copy = request;
    return fetchRequest(shared_, std::move(copy), bodyLimit);
}

asio::awaitable<HTTPResponse> HTTPClient::fetch(HTTPRequest&& request, std::size_t bodyLimit) const
{
    // Moves the request into the coroutine's frame, which spares copying a large body.
    return fetchRequest(shared_, std::move(request), bodyLimit);
}

} // namespace kelvane
