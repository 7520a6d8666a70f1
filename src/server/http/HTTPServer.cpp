#include "server/http/HTTPServer.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <spdlog/spdlog.h>

#include "core/control/ControllerError.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/Base64.hpp"
#include "server/http/Slab.hpp"
#include "server/http/SocketFrameReader.hpp"
#include "server/http/SocketFrameSink.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
constexpr auto noThrow = asio::as_tuple(asio::use_awaitable);

namespace {

// "Date" in the IMF-fixdate form, made at most once a second by each network thread: no
// lock between the threads on every reply.
class DateHeader {
public:
    const std::string& now()
    {
        const std::time_t t = std::time(nullptr);
        if (t != cachedAt_) {
            static constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            std::tm tm{};
            gmtime_r(&t, &tm);
            char text[64];
            std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                          months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
            cached_ = text;
            cachedAt_ = t;
        }
        return cached_;
    }

private:
    std::time_t cachedAt_ = 0;
    std::string cached_;
};

DateHeader& dateHeader()
{
    thread_local DateHeader instance;
    return instance;
}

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

// A connection's time-out is one deadline that every step moves by storing a time: no timer
// is started or cancelled per read or write. One watchdog timer follows the deadline lazily;
// it is set anew only when the deadline moves earlier than it is set for, and when it fires
// before the deadline it waits again for the rest. Everything here runs on the strand.
struct Connection : std::enable_shared_from_this<Connection> {
    using Clock = std::chrono::steady_clock;

    Connection(tcp::socket socket_, std::chrono::milliseconds recheck_, const asio::any_io_executor& runtime)
        : strand(socket_.get_executor()), socket(std::move(socket_)), runtimeWork(asio::make_work_guard(runtime)),
          watchdog(strand), recheck(recheck_)
    {
    }

    // The connection's own network thread, or its strand where the server has none.
    asio::any_io_executor strand;
    tcp::socket socket;
    // The runtime's io_context runs on until every connection has ended, as when the
    // connections' own operations were its work.
    asio::executor_work_guard<asio::any_io_executor> runtimeWork;
    // Over `socket`, which stays where it is, so the stream can go while the socket stays
    // open (see BeastWebSocket::readInBackground). The WebSocket keeps its own time-outs.
    std::unique_ptr<websocket::stream<tcp::socket&>> ws;
    // Writes from other threads end before the socket closes.
    std::weak_ptr<SocketFrameSink> frames;
    // Takes the connection off the server's list; set when it starts.
    std::function<void()> forget;
    // The serving task has handed the open connection to a reader without a task.
    bool handedOver = false;

    void expiresAfter(std::chrono::milliseconds timeout) { expiresAt(Clock::now() + timeout); }
    void expiresNever() { deadline_ = Clock::time_point::max(); }

    // Once upgraded, the connection has no deadline of its own any more.
    void stopWatching()
    {
        watching_ = false;
        deadline_ = Clock::time_point::max();
        watchdog.cancel();
    }

    void closeSocket()
    {
        if (auto sink = frames.lock()) sink->detach();
        boost::system::error_code ignored;
        socket.close(ignored);
    }

private:
    void expiresAt(Clock::time_point deadline)
    {
        deadline_ = deadline;
        if (watching_ && (!armed_ || deadline < armedFor_)) arm(deadline);
    }

    void arm(Clock::time_point at)
    {
        armed_ = true;
        armedFor_ = at;
        // A wait that this replaces completes as cancelled, and its generation is stale.
        watchdog.expires_at(at);
        watchdog.async_wait([weak = weak_from_this(), generation = ++generation_](boost::system::error_code ec) {
            auto self = weak.lock();
            if (!self || ec || generation != self->generation_) return;
            self->fired();
        });
    }

    void fired()
    {
        armed_ = false;
        if (!watching_) return;
        const auto now = Clock::now();
        // While a handler works there is no deadline; it is looked at again later.
        if (deadline_ == Clock::time_point::max())
            arm(now + recheck);
        else if (deadline_ > now)
            arm(deadline_);
        else
            closeSocket();
    }

    asio::steady_timer watchdog;
    std::chrono::milliseconds recheck;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point armedFor_{};
    std::uint64_t generation_ = 0;
    bool armed_ = false;
    bool watching_ = true;
};

// Sends the buffers whole: at once while the socket takes them, which is the usual case and
// costs no trip through the scheduler, and asynchronously for the rest. False when the
// connection is broken or the deadline closed it.
template <class Buffers>
asio::awaitable<bool> sendAll(tcp::socket& socket, const Buffers& buffers, tcp::socket::message_flags flags = 0)
{
    boost::system::error_code ec;
    const std::size_t sent = socket.send(buffers, flags, ec);
    if (ec && ec != asio::error::would_block) co_return false;
    beast::buffers_suffix<Buffers> rest(buffers);
    rest.consume(sent);
    if (beast::buffer_bytes(rest) == 0) co_return true;
    auto [wec, n] = co_await asio::async_write(socket, rest, noThrow);
    co_return !wec;
}

// Line breaks inside a reason phrase, a field name or a value would end the line early and
// start a field of the handler's choosing: they go out as spaces.
void blankLineBreaks(std::string& out, std::size_t from)
{
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

void appendField(std::string& out, std::string_view name, std::string_view value)
{
    const std::size_t start = out.size();
    out.append(name).append(": ").append(value);
    blankLineBreaks(out, start);
    out.append("\r\n");
}

void appendNumber(std::string& out, std::uint64_t n)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end);
}

// What a connection keeps between the requests it answers by itself: the buffers for the
// reply's head and fields, and while a reply is on its way, its body and how much of it went.
struct QuickState {
    QuickHead request;
    std::string head;
    std::string fields;
    std::string scratch;
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<OpenFile> file;
    // The body's bytes to send: none for HEAD and 304.
    std::uint64_t length = 0;
    std::size_t headSent = 0;
    std::uint64_t bodySent = 0;
    bool keepAlive = false;

    void release()
    {
        bytes.reset();
        file.reset();
    }
};

struct ConnectionPeer final : PeerAddressContext {
    std::optional<SocketAddress> remoteAddress;
    std::optional<SocketAddress> localAddress;
    const std::optional<SocketAddress>& remote() const override { return remoteAddress; }
    const std::optional<SocketAddress>& local() const override { return localAddress; }
};

enum class QuickStep { declined, sent, pending, broken };

class BodyReader final : public BodySource {
public:
    BodyReader(Connection& connection, beast::flat_buffer& buffer, http::request_parser<http::empty_body>& parser,
               std::chrono::milliseconds timeout)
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
    Connection& connection_;
    beast::flat_buffer& buffer_;
    http::request_parser<http::empty_body>& parser_;
    std::chrono::milliseconds timeout_;
    bool done_;
    std::string body_;
};

// While corked, what is written waits in the socket to go out with what follows.
void setCork(tcp::socket& socket, bool on)
{
    const int value = on ? 1 : 0;
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

// Codes from 5000 up are no close codes at all, but Beast accepts every code from 3000 and
// would send the peer's own code back. The peer is answered 1002 instead, straight on the
// socket, whose sending side then ends, so Beast's own echo cannot follow.
constexpr std::uint16_t maxCloseCode = 4999;

void refuseCloseCode(websocket::stream<tcp::socket&>& ws)
{
    static constexpr std::array<unsigned char, 4> protocolError{0x88, 0x02, 0x03, 0xEA};
    auto& socket = ws.next_layer();
    boost::system::error_code ignored;
    socket.send(asio::buffer(protocolError), 0, ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

class BeastWebSocket final : public WebSocket {
public:
    BeastWebSocket(std::shared_ptr<Connection> connection, std::chrono::milliseconds pingInterval,
                   std::chrono::milliseconds closeTimeout)
        : connection_(std::move(connection)), ws_(*connection_->ws), pingInterval_(pingInterval),
          closeTimeout_(closeTimeout)
    {
    }

    asio::awaitable<std::optional<Message>> read(std::size_t limit) override
    {
        uncork();
        ws_.read_message_max(limit);
        beast::flat_buffer buffer;
        auto [ec, n] = co_await ws_.async_read(buffer, noThrow);
        if (ec == websocket::error::closed) {
            closed_ = true;
            co_return std::nullopt;
        }
        if (ec) throw boost::system::system_error(ec);
        readStarted_ = true;
        if (frames_) frames_->heard();
        co_return Message{ws_.got_text(), beast::buffers_to_string(buffer.data())};
    }

    asio::awaitable<void> writeText(std::shared_ptr<const std::string> text) override
    {
        uncork();
        ws_.text(true);
        co_await ws_.async_write(asio::buffer(*text), use_awaitable);
    }

    asio::awaitable<void> writeBinary(std::shared_ptr<const std::string> data) override
    {
        uncork();
        ws_.binary(true);
        co_await ws_.async_write(asio::buffer(*data), use_awaitable);
    }

    FrameSinkPtr frames() override
    {
        if (frames_) return frames_;
        // In the loop's slab, beside the sinks of its other phones, which the fan-out walks in turn.
        frames_ = makeInSlab<SocketFrameSink>(connection_->socket, connection_, pingInterval_);
        connection_->frames = frames_;
        // The sink pings and finds dead peers itself; the stream's own pings would cut into
        // its frames.
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = closeTimeout_;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        // The stream answers a ping or a close itself, at once: never into a half-written frame.
        std::weak_ptr<SocketFrameSink> weak = frames_;
        ws_.control_callback([weak, &ws = ws_](websocket::frame_type kind, beast::string_view) {
            auto sink = weak.lock();
            if (!sink) return;
            sink->heard();
            if (kind != websocket::frame_type::pong && sink->midFrame()) {
                sink->cutOff();
            } else if (kind == websocket::frame_type::close && ws.reason().code > maxCloseCode) {
                refuseCloseCode(ws);
            }
        });
        return frames_;
    }

    // The stream's state, the session's task and every buffer go; what is left of the
    // connection is its socket, the sink and a reader that holds nothing while the peer is
    // silent. Before the first read only, since the stream may hold bytes it read ahead.
    bool readInBackground(std::size_t limit, std::shared_ptr<void> heldUntilEnd) override
    {
        if (!frames_ || readStarted_ || handedOver_) return false;
        uncork();
        handedOver_ = true;
        closed_ = true;
        connection_->handedOver = true;
        connection_->ws.reset();
        auto ended = [connection = connection_, held = std::move(heldUntilEnd)]() mutable {
            held.reset();
            connection->closeSocket();
            if (auto forget = std::move(connection->forget)) forget();
        };
        auto reader =
            std::make_shared<SocketFrameReader>(connection_->socket, frames_, limit, closeTimeout_, std::move(ended));
        reader->start();
        return true;
    }

    asio::awaitable<void> close(std::uint16_t code, std::string reason) override
    {
        uncork();
        if (handedOver_) co_return;
        // Ends the sink's writes in every case, also after the peer's close.
        const bool clean = !frames_ || frames_->detach();
        if (closed_) co_return;
        closed_ = true;
        if (!clean) {
            // A half-written frame leaves no room for a close frame.
            boost::system::error_code ignored;
            ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
            co_return;
        }
        websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
        auto [ec] = co_await ws_.async_close(why, noThrow);
        (void)ec;
    }

    bool closed() const { return closed_; }

    // The handshake's answer waits in the socket until the session first reads, writes or
    // closes, so that what the session sends first (a visitor's hello and backlog) goes out
    // with it in one segment, with one wake-up of the peer instead of three.
    void corked() { corked_ = true; }
    void uncork()
    {
        if (!corked_) return;
        corked_ = false;
        setCork(connection_->socket, false);
    }

private:
    std::shared_ptr<Connection> connection_;
    websocket::stream<tcp::socket&>& ws_;
    std::chrono::milliseconds pingInterval_;
    std::chrono::milliseconds closeTimeout_;
    std::shared_ptr<SocketFrameSink> frames_;
    bool closed_ = false;
    bool readStarted_ = false;
    bool handedOver_ = false;
    bool corked_ = false;
};

// sendfile, unlike Asio's sends, cannot be told to leave SIGPIPE out: a phone that leaves in
// the middle of a file would end the whole process. A handler that the program set itself
// stays as it is.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current{};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    });
}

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

// The client's nonce is 16 bytes in Base64; Beast takes any short text.
bool validWebSocketKey(std::string_view key)
{
    const auto nonce = base64Decode(key);
    return nonce && nonce->size() == 16;
}

// How a request appears in the log: method and path, never the query (it may hold tokens).
std::string logTarget(const Request& request)
{
    return std::string(toString(request.method)) + " " + std::string(request.path());
}

// On a process given a part of the machine's cores (taskset, a container's cpuset), loop
// `number` keeps to one of them, the loops in turn. Left to the scheduler, the loops that one
// event wakes together were put on the same core while other work kept the second busy (with
// no idle core to spread to, a woken thread stays near its waker): half a run at 20 000 phones
// had both loops on one core, each waiting as long for it as it ran, and the events queued up
// to 350 ms behind. On a process that may use every core, the scheduler has idle ones to
// spread to, and the loops stay free to move away from other work.
void keepLoopToItsCore(std::size_t number)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    const int count = CPU_COUNT(&allowed);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 2 || online <= 0 || count >= online) return;
    auto nth = static_cast<int>(number % static_cast<std::size_t>(count));
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || nth-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        return;
    }
}

// The network threads of one runtime: each runs an io_context of its own, which only that
// thread runs. A connection stays on the loop it was given, so its steps never pass between
// threads: no hand-over of ready sockets from the thread in epoll_wait to one parked on a
// condition, no strand queue, and the scheduler knows it has a single thread. The loops live
// as long as the runtime's context and are shared by every server on it; when that context
// ends, they stop and their threads are joined before anything of the runtime goes.
class NetworkLoops final : public asio::execution_context::service {
public:
    static inline asio::execution_context::id id;

    explicit NetworkLoops(asio::execution_context& owner) : asio::execution_context::service(owner) {}
    // Objects of one loop may hold those of another (the server's list holds every
    // connection, a task on one loop holds the server), so every loop lets go of its
    // handlers before any loop's services go.
    ~NetworkLoops() override
    {
        halt();
        for (auto& l : loops_) l->io.shutdown();
        for (auto& l : loops_) l->io.destroy();
    }

    // The first `count` loops, started as needed.
    std::vector<asio::io_context::executor_type> executors(std::size_t count)
    {
        std::lock_guard lock(mutex_);
        while (!halted_ && loops_.size() < count) {
            auto loop = std::make_unique<Loop>();
            auto* io = &loop->io;
            const std::size_t number = loops_.size();
            loop->thread = std::thread([io, number] {
                const std::string name = "kelvane-net" + std::to_string(number);
                ::pthread_setname_np(::pthread_self(), name.c_str());
                keepLoopToItsCore(number);
                // A handler that throws ends only itself, never the loop of every connection on it.
                while (true) {
                    try {
                        io->run();
                        return;
                    } catch (const std::exception& e) {
                        spdlog::error("Netzwerk-Thread: {}", e.what());
                    }
                }
            });
            loops_.push_back(std::move(loop));
        }
        std::vector<asio::io_context::executor_type> out;
        for (std::size_t i = 0; i < std::min(count, loops_.size()); ++i) out.push_back(loops_[i]->io.get_executor());
        return out;
    }

private:
    // An io_context whose handlers can be let go of before its services are destroyed.
    class LoopContext final : public asio::io_context {
    public:
        // One thread runs it.
        LoopContext() : asio::io_context(1) {}
        using asio::io_context::destroy;
        using asio::io_context::shutdown;
    };

    struct Loop {
        LoopContext io;
        asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
        std::thread thread;
    };

    // The loops stop where they are and let go of whatever still waits on them, while the
    // runtime's services are all still there; their own services go only when this service is
    // destroyed, after the runtime's handlers (which may hold connections) are gone.
    void shutdown() override
    {
        halt();
        for (auto& l : loops_) l->io.shutdown();
    }

    void halt()
    {
        std::vector<Loop*> loops;
        {
            std::lock_guard lock(mutex_);
            halted_ = true;
            for (auto& l : loops_) loops.push_back(l.get());
        }
        for (auto* l : loops) {
            l->work.reset();
            l->io.stop();
        }
        for (auto* l : loops)
            if (l->thread.joinable()) l->thread.join();
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Loop>> loops_;
    bool halted_ = false;
};

} // namespace

struct HTTPServer::Impl : std::enable_shared_from_this<HTTPServer::Impl> {
    asio::any_io_executor executor;
    HTTPServerOptions options;
    std::shared_ptr<const Router> router;
    std::shared_ptr<const WebSocketRouter> webSockets;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<const QuickResponder> quick;
    std::optional<tcp::acceptor> acceptor;
    std::atomic<std::uint16_t> port{0};

    mutable std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
    std::uint64_t nextID = 1;

    // The network loops, taken in turn by the connections; none: strands of `executor`.
    std::vector<asio::io_context::executor_type> loops;
    // Only the accept loop moves it.
    std::size_t nextLoop = 0;

    // The next network loop; without loops, a strand straight on the io_context when there is
    // one: every hand-over of a connection then skips one layer of type erasure.
    asio::any_io_executor connectionStrand()
    {
        if (!loops.empty()) return loops[nextLoop++ % loops.size()];
        if (const auto* io = executor.target<asio::io_context::executor_type>()) return asio::make_strand(*io);
        return asio::make_strand(executor);
    }

    void closeAll()
    {
        std::vector<std::shared_ptr<Connection>> open;
        {
            std::lock_guard lock(mutex);
            for (auto& [id, c] : connections) open.push_back(c);
        }
        for (auto& c : open) asio::post(c->strand, [c] { c->closeSocket(); });
    }

    void spawn(tcp::socket socket)
    {
        auto connection = std::make_shared<Connection>(std::move(socket), options.idleTimeout, executor);
        std::uint64_t id;
        {
            std::lock_guard lock(mutex);
            id = nextID++;
            connections.emplace(id, connection);
        }
        std::weak_ptr<Impl> weak = shared_from_this();
        connection->forget = [weak, id] {
            auto self = weak.lock();
            if (!self) return;
            std::lock_guard lock(self->mutex);
            self->connections.erase(id);
        };
        std::weak_ptr<Connection> weakConnection = connection;
        asio::co_spawn(connection->strand, serve(shared_from_this(), connection),
                       [weak, weakConnection](std::exception_ptr error) {
                           auto self = weak.lock();
                           if (!self) return;
                           // A connection handed over stays on the list until its reader ends.
                           if (auto c = weakConnection.lock(); c && !c->handedOver) {
                               if (auto forget = std::move(c->forget)) forget();
                           }
                           if (!error) return;
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::exception& e) {
                               self->logger->debug("Verbindung beendet: {}", e.what());
                           }
                       });
    }

    asio::awaitable<Response> handle(Request& request, LiveRequestContext& context)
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

    // The head of a reply: status line, "Server", "Date", the reply's own fields, then the
    // length and, when the connection ends after it, "Connection: close".
    void formatHead(std::string& out, const Response& reply, std::uint64_t length, bool keepAlive)
    {
        const unsigned status = static_cast<unsigned>(reply.status);
        // At most three digits, as the status line has room for.
        if (status > 999) throw std::invalid_argument("Status " + std::to_string(reply.status));
        out.clear();
        out.append("HTTP/1.1 ");
        appendNumber(out, status);
        out.push_back(' ');
        const std::size_t reason = out.size();
        out.append(reply.reason.empty() ? reasonPhrase(reply.status) : std::string_view(reply.reason));
        blankLineBreaks(out, reason);
        out.append("\r\n");
        appendField(out, "Server", options.serverName);
        appendField(out, "Date", dateHeader().now());
        const bool hasLength = !reply.stream && reply.status != 304 && !(reply.status >= 100 && reply.status < 200);
        for (const auto& h : reply.headers) {
            // The length and the connection's fate are the server's to say.
            if (hasLength && equalsIgnoringCase(h.name, "content-length")) continue;
            if (equalsIgnoringCase(h.name, "connection")) continue;
            appendField(out, h.name, h.value);
        }
        if (hasLength) {
            out.append("Content-Length: ");
            appendNumber(out, reply.status == 204 ? 0 : length);
            out.append("\r\n");
        }
        if (!keepAlive) out.append("Connection: close\r\n");
        out.append("\r\n");
    }

    // Writes one reply; false when the connection is broken. `head` is the connection's
    // buffer for the head, kept between replies for its capacity.
    asio::awaitable<bool> write(Connection& connection, std::string& head, const Request& request, Response& reply,
                                bool keepAlive)
    {
        const bool headOnly = request.method == HTTPMethod::head;
        const std::uint64_t length =
            reply.file ? reply.fileLength.value_or(reply.file->size() - std::min(reply.fileOffset, reply.file->size()))
                       : (reply.sharedBody ? reply.sharedBody->size() : reply.body.size());
        formatHead(head, reply, length, keepAlive && !reply.stream);
        if (reply.stream) co_return co_await writeStream(connection, head, headOnly, reply);

        connection.expiresAfter(options.idleTimeout);
        if (!reply.file || headOnly) {
            // Head and body in one write; the body stays where it is (the reply or a cache).
            const std::string& bytes = reply.sharedBody ? *reply.sharedBody : reply.body;
            const std::array<asio::const_buffer, 2> buffers{asio::buffer(head),
                                                            headOnly ? asio::const_buffer() : asio::buffer(bytes)};
            const bool sent = co_await sendAll(connection.socket, buffers);
            connection.expiresNever();
            co_return sent;
        }

        // The head waits in the socket (MSG_MORE) until the file's first bytes join it, and
        // sendfile pushes its last piece out itself: head and a small file leave as one
        // segment, with two system calls and no cork to set and clear.
        auto& socket = connection.socket;
        const bool headSent = co_await sendAll(socket, asio::buffer(head), length > 0 ? MSG_MORE : 0);
        if (!headSent) co_return false;
        const bool sent = co_await sendFile(connection, *reply.file, reply.fileOffset, length);
        connection.expiresNever();
        co_return sent;
    }

    // A plain GET or HEAD at the start of the buffer that the responder answers, with its
    // reply sent as far as the socket takes it at once: `pending` leaves the rest to
    // finishQuickly. Declined, the buffer is as it was.
    QuickStep answerQuickly(Connection& connection, beast::flat_buffer& buffer, QuickState& q,
                            const PeerAddressContext& peer)
    {
        const auto data = buffer.data();
        q.request.clear();
        bool keepAlive = false;
        const std::size_t used = readQuickHead(std::string_view(static_cast<const char*>(data.data()), data.size()),
                                               options.headerLimit, q.request, keepAlive);
        if (used == 0) return QuickStep::declined;
        q.fields.clear();
        QuickReply reply(q.fields, q.scratch);
        if (!quick->answer(q.request, peer, reply)) return QuickStep::declined;
        const bool headOnly = q.request.method == HTTPMethod::head;
        buffer.consume(used);

        const std::uint64_t size = reply.bytes ? reply.bytes->size() : (reply.file ? reply.file->size() : 0);
        auto& head = q.head;
        head.clear();
        head.append("HTTP/1.1 ");
        appendNumber(head, static_cast<unsigned>(reply.status));
        head.push_back(' ');
        head.append(reasonPhrase(reply.status));
        head.append("\r\nServer: ");
        head.append(options.serverName);
        head.append("\r\nDate: ");
        head.append(dateHeader().now());
        head.append("\r\n");
        head.append(q.fields);
        const bool hasBody = reply.status != 304;
        if (hasBody) {
            head.append("Content-Length: ");
            appendNumber(head, size);
            head.append("\r\n");
        }
        if (!keepAlive) head.append("Connection: close\r\n");
        head.append("\r\n");

        q.keepAlive = keepAlive;
        q.length = hasBody && !headOnly ? size : 0;
        q.headSent = 0;
        q.bodySent = 0;
        q.bytes = std::move(reply.bytes);
        q.file = std::move(reply.file);

        auto& socket = connection.socket;
        boost::system::error_code ec;
        if (!q.file || q.length == 0) {
            const std::array<asio::const_buffer, 2> buffers{asio::buffer(head), q.length > 0 ? asio::buffer(*q.bytes)
                                                                                             : asio::const_buffer()};
            const std::size_t sent = socket.send(buffers, 0, ec);
            if (ec && ec != asio::error::would_block) return QuickStep::broken;
            q.headSent = std::min(sent, head.size());
            q.bodySent = sent - q.headSent;
            if (q.headSent < head.size() || q.bodySent < q.length) return QuickStep::pending;
            q.release();
            return QuickStep::sent;
        }
        // The head waits in the socket until the file's first bytes join it (see write()).
        q.headSent = socket.send(asio::buffer(head), MSG_MORE, ec);
        if (ec && ec != asio::error::would_block) return QuickStep::broken;
        if (q.headSent < head.size()) return QuickStep::pending;
        off_t offset = 0;
        while (static_cast<std::uint64_t>(offset) < q.length) {
            const auto n = ::sendfile(socket.native_handle(), q.file->fd(), &offset,
                                      static_cast<std::size_t>(q.length - static_cast<std::uint64_t>(offset)));
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                q.bodySent = static_cast<std::uint64_t>(offset);
                return QuickStep::pending;
            }
            // The file shrank, or the peer is gone: the reply cannot be whole.
            return QuickStep::broken;
        }
        q.release();
        return QuickStep::sent;
    }

    // The rest of a reply that the socket did not take at once; false when the connection is
    // broken.
    asio::awaitable<bool> finishQuickly(Connection& connection, QuickState& q)
    {
        auto& socket = connection.socket;
        connection.expiresAfter(options.idleTimeout);
        bool sent = true;
        if (!q.file || q.length == 0) {
            const std::array<asio::const_buffer, 2> buffers{asio::buffer(q.head), q.length > 0 ? asio::buffer(*q.bytes)
                                                                                               : asio::const_buffer()};
            beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(buffers);
            rest.consume(q.headSent + q.bodySent);
            auto [ec, n] = co_await asio::async_write(socket, rest, noThrow);
            sent = !ec;
        } else {
            if (q.headSent < q.head.size()) {
                const auto rest = asio::buffer(q.head) + q.headSent;
                auto [ec, n] = co_await asio::async_write(socket, rest, noThrow);
                sent = !ec;
            }
            if (sent) sent = co_await sendFile(connection, *q.file, q.bodySent, q.length - q.bodySent);
        }
        connection.expiresNever();
        q.release();
        co_return sent;
    }

    // A streamed body: the head, then whatever the reply's writer sends; each piece must be
    // taken within the idle time-out. Always false: the end of the body is the connection's.
    asio::awaitable<bool> writeStream(Connection& connection, const std::string& head, bool headOnly, Response& reply)
    {
        struct Sink final : BodyStream {
            Connection& connection;
            std::chrono::milliseconds timeout;
            bool open = true;
            Sink(Connection& c, std::chrono::milliseconds t) : connection(c), timeout(t) {}
            asio::awaitable<bool> write(std::string_view piece) override
            {
                if (!open) co_return false;
                connection.expiresAfter(timeout);
                open = co_await sendAll(connection.socket, asio::buffer(piece.data(), piece.size()));
                connection.expiresNever();
                co_return open;
            }
        };
        Sink sink(connection, options.idleTimeout);
        if (!co_await sink.write(head) || headOnly) co_return false;
        co_await reply.stream(sink);
        co_return false;
    }

    // The file's bytes straight from the page cache into the socket; waits whenever the
    // socket's buffer is full, for at most the idle time-out without progress. False when the
    // peer is gone, is stuck, or the file shrank while it was sent, which leaves the reply
    // incomplete: the connection then closes.
    asio::awaitable<bool> sendFile(Connection& connection, const OpenFile& file, std::uint64_t start,
                                   std::uint64_t length)
    {
        auto& socket = connection.socket;
        off_t offset = static_cast<off_t>(start);
        const std::uint64_t end = start + length;
        while (static_cast<std::uint64_t>(offset) < end) {
            const auto left = static_cast<std::size_t>(end - static_cast<std::uint64_t>(offset));
            const auto n = ::sendfile(socket.native_handle(), file.fd(), &offset, left);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The watchdog closes the socket when the deadline passes, which ends the wait.
                connection.expiresAfter(options.idleTimeout);
                auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, noThrow);
                if (ec) co_return false;
                continue;
            }
            co_return false;
        }
        co_return true;
    }

    asio::awaitable<void> writeAndClose(Connection& connection, std::string& head, const Request& request,
                                        Response& reply)
    {
        const bool written = co_await write(connection, head, request, reply, false);
        if (written) co_await lingeringClose(connection);
    }

    // After the reply, whatever the client still sends (a refused body) is read and dropped
    // for a moment, so closing does not reset the connection before the client read the reply.
    static asio::awaitable<void> lingeringClose(Connection& connection)
    {
        auto& socket = connection.socket;
        boost::system::error_code ec;
        socket.shutdown(tcp::socket::shutdown_send, ec);
        if (ec) co_return;
        connection.expiresAfter(std::chrono::seconds(2));
        std::array<char, 16'384> scratch{};
        while (true) {
            auto [rec, n] = co_await socket.async_read_some(asio::buffer(scratch), noThrow);
            if (rec) break;
        }
        connection.expiresNever();
    }

    // The head of the next request, parsed from what is buffered and read further only when
    // that is not all of it: a request that arrived whole costs no asynchronous step here.
    // The whole head must arrive within the header time-out once it is waited for.
    asio::awaitable<boost::system::error_code> readHead(Connection& connection, beast::flat_buffer& buffer,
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
    asio::awaitable<void> serve(std::shared_ptr<Impl> self, std::shared_ptr<Connection> connection)
    {
        (void)self;
        auto& socket = connection->socket;
        boost::system::error_code ec;
        socket.set_option(tcp::no_delay(true), ec);
        // Replies are first sent straight away (see sendAll).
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

    asio::awaitable<void> upgrade(std::shared_ptr<Connection> connection,
                                  http::request_parser<http::empty_body>& parser, std::string& head, Request& request,
                                  LiveRequestContext& context, const WebSocketRouter::Route& route)
    {
        if (!validWebSocketKey(parser.get()[http::field::sec_websocket_key])) {
            Response refusal(400);
            co_await writeAndClose(*connection, head, request, refusal);
            co_return;
        }
        Response decision;
        std::optional<HTTPError> failure;
        try {
            decision = co_await webSockets->decide(route, request, context);
        } catch (const HTTPError& e) {
            failure = e;
        } catch (const std::exception& e) {
            logger->error("Anfrage {} fehlgeschlagen: {}", logTarget(request), e.what());
            failure.emplace(500);
        }
        if (failure) decision = errorResponse(*failure);
        if (decision.status != 101) {
            co_await writeAndClose(*connection, head, request, decision);
            co_return;
        }

        // Upgraded sockets have no idle time-out of their own: the pings find dead peers.
        connection->stopWatching();
        connection->ws = std::make_unique<websocket::stream<tcp::socket&>>(connection->socket);
        auto& ws = *connection->ws;
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = options.webSocketCloseTimeout;
        timeouts.idle_timeout = options.webSocketPingInterval * 2;
        timeouts.keep_alive_pings = true;
        ws.set_option(timeouts);
        ws.set_option(websocket::stream_base::decorator([name = options.serverName](websocket::response_type& res) {
            res.set(http::field::server, name);
            res.set(http::field::date, dateHeader().now());
        }));
        ws.read_message_max(options.webSocketFrameLimit);
        ws.write_buffer_bytes(16'384);
        setCork(connection->socket, true);
        auto [aec] = co_await ws.async_accept(parser.get(), noThrow);
        if (aec) co_return;
        ws.control_callback([&ws](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close && ws.reason().code > maxCloseCode) refuseCloseCode(ws);
        });
        // The request's fields were for the handshake; the session has its own copy.
        (void)parser.release();

        BeastWebSocket socket(connection, options.webSocketPingInterval, options.webSocketCloseTimeout);
        socket.corked();
        try {
            co_await route.session(socket, request, context);
        } catch (const std::exception& e) {
            logger->debug("WebSocket {} beendet: {}", std::string(request.path()), e.what());
        }
        // A connection handed to a background reader stays open; the reader ends it.
        co_await socket.close(websocket::close_code::normal, "");
    }
};

HTTPServer::HTTPServer(asio::any_io_executor executor, HTTPServerOptions options, std::shared_ptr<const Router> router,
                       std::shared_ptr<const WebSocketRouter> webSockets, std::shared_ptr<spdlog::logger> logger)
    : impl_(std::make_shared<Impl>())
{
    impl_->executor = std::move(executor);
    impl_->options = std::move(options);
    impl_->router = std::move(router);
    impl_->webSockets = std::move(webSockets);
    impl_->logger = std::move(logger);
}

// Open connections end through run()'s grace period, which holds the state.
HTTPServer::~HTTPServer() = default;

void HTTPServer::listen()
{
    ignoreBrokenPipes();
    auto address = asio::ip::make_address_v4(impl_->options.host);
    tcp::endpoint endpoint(address, impl_->options.port);
    tcp::acceptor acceptor(impl_->executor);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(impl_->options.backlog);
    impl_->port = acceptor.local_endpoint().port();
    impl_->acceptor.emplace(std::move(acceptor));
    // After the acceptor, so the runtime's reactor is registered first and outlives the loops.
    if (impl_->options.networkThreads > 0) {
        auto& context = asio::query(impl_->executor, asio::execution::context);
        impl_->loops = asio::use_service<NetworkLoops>(context).executors(impl_->options.networkThreads);
    }
}

std::uint16_t HTTPServer::port() const { return impl_->port; }

void HTTPServer::setQuickResponder(std::shared_ptr<const QuickResponder> responder)
{
    impl_->quick = std::move(responder);
}

std::size_t HTTPServer::connectionCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

asio::awaitable<void> HTTPServer::run()
{
    auto impl = impl_;
    if (!impl->acceptor) co_return;
    // The loop looks at the cancellation state itself; a stop that arrives before the first
    // accept must end it the same way instead of throwing out of the first co_await.
    co_await asio::this_coro::throw_if_cancelled(false);
    auto state = co_await asio::this_coro::cancellation_state;
    // Looked at before each accept as well: a stop that ends the pause below reaches no accept.
    while (state.cancelled() == asio::cancellation_type::none) {
        auto [ec, socket] = co_await impl->acceptor->async_accept(impl->connectionStrand(), noThrow);
        if (state.cancelled() != asio::cancellation_type::none || ec == asio::error::operation_aborted) break;
        if (ec) {
            // Out of descriptors and the like: breathe, then accept again.
            impl->logger->warn("Verbindung nicht angenommen: {}", ec.message());
            asio::steady_timer pause(impl->executor, std::chrono::milliseconds(50));
            co_await pause.async_wait(noThrow);
            continue;
        }
        impl->spawn(std::move(socket));
    }
    boost::system::error_code ignored;
    impl->acceptor->close(ignored);
    auto grace = std::make_shared<asio::steady_timer>(impl->executor, impl->options.shutdownGrace);
    grace->async_wait([impl, grace](boost::system::error_code) { impl->closeAll(); });
}

} // namespace kelvane
