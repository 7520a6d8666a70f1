#include "engine/online/AddressChecker.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/url/parse.hpp>
#include <netdb.h>

#include "core/http/SystemTrust.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace std::chrono_literals;

namespace {

constexpr auto addressResolveLimit = 3s;
constexpr auto addressProbeLimit = 2s;

// Blocking name lookups; two at a time at most, never destroyed (a lookup may outlive its caller).
asio::thread_pool& resolverPool()
{
    static auto* pool = new asio::thread_pool(2);
    return *pool;
}

std::vector<std::string> lookUpIPv4(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    std::vector<std::string> out;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return out;
    for (const addrinfo* a = result; a; a = a->ai_next) {
        char text[NI_MAXHOST] = {};
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
        if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
    }
    ::freeaddrinfo(result);
    return out;
}

// A lookup under way and whoever waits for it.
struct PendingLookup {
    std::vector<std::function<void(const std::vector<std::string>&)>> waiters;
};

// Never destroyed, as the pool: a lookup may end while static objects go away.
std::mutex& pendingMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

std::map<std::string, std::shared_ptr<PendingLookup>>& pendingLookups()
{
    static auto* map = new std::map<std::string, std::shared_ptr<PendingLookup>>;
    return *map;
}

// Calls `deliver` once with the system's answer; joins a lookup of the same host still under way.
void lookUpShared(const std::string& host, std::function<void(const std::vector<std::string>&)> deliver)
{
    std::lock_guard lock(pendingMutex());
    auto& map = pendingLookups();
    if (auto it = map.find(host); it != map.end()) {
        it->second->waiters.push_back(std::move(deliver));
        return;
    }
    auto pending = std::make_shared<PendingLookup>();
    pending->waiters.push_back(std::move(deliver));
    map[host] = pending;
    asio::post(resolverPool(), [host, pending] {
        const auto answer = lookUpIPv4(host);
        std::vector<std::function<void(const std::vector<std::string>&)>> waiters;
        {
            std::lock_guard lock(pendingMutex());
            pendingLookups().erase(host);
            waiters.swap(pending->waiters);
        }
        for (auto& w : waiters) w(answer);
    });
}

} // namespace

std::optional<std::string> AddressChecker::fakeDNS(std::string_view value, std::string_view host)
{
    while (!value.empty()) {
        const auto comma = value.find(',');
        const auto pair = value.substr(0, comma);
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const auto name = pair.substr(0, eq);
        const auto address = pair.substr(eq + 1);
        if (name.empty() || address.empty()) continue;
        if (name == host) return std::string(address);
    }
    return std::nullopt;
}

asio::awaitable<std::vector<std::string>> AddressChecker::systemResolve(std::string host)
{
    if (const char* fake = std::getenv("KELVANELIVE_FAKE_DNS"))
        if (auto address = fakeDNS(fake, host)) co_return std::vector<std::string>{*address};

    // The first of the answer and the timer delivers; the other is dropped. A lookup may outlast
    // this wait, the caller and its io_context (the system resolver cannot be cancelled), so what
    // it holds refers to nothing of the io_context: the strand and the timer stay here, and the
    // race only points at them until the wait has closed it.
    using Strand = asio::strand<asio::any_io_executor>;
    struct Race {
        std::mutex mutex;
        bool delivered = false;
        bool closed = false;
        std::vector<std::string> answer;
        std::optional<Strand> strand;
        asio::steady_timer* timer = nullptr;
    };
    auto executor = co_await asio::this_coro::executor;
    const Strand strand = asio::make_strand(executor);
    asio::steady_timer timer(strand, addressResolveLimit);
    auto race = std::make_shared<Race>();
    race->strand = strand;
    race->timer = &timer;
    lookUpShared(host, [race](const std::vector<std::string>& answer) {
        std::lock_guard lock(race->mutex);
        if (race->delivered || race->closed) return;
        race->delivered = true;
        race->answer = answer;
        asio::post(*race->strand, [race] {
            std::lock_guard again(race->mutex);
            if (!race->closed) race->timer->cancel();
        });
    });
    // On the strand, the timer's cancel cannot come before the wait has begun.
    co_await asio::post(strand, asio::use_awaitable);
    bool waiting = false;
    {
        std::lock_guard lock(race->mutex);
        waiting = !race->delivered;
    }
    if (waiting) co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    std::vector<std::string> answer;
    {
        std::lock_guard lock(race->mutex);
        race->delivered = true;
        race->closed = true;
        race->strand.reset();
        race->timer = nullptr;
        answer = race->answer;
    }
    co_await asio::post(executor, asio::use_awaitable);
    co_return answer;
}

namespace {

// One HEAD request on a connected stream; true when an HTTP answer's header arrived.
template <class Stream>
asio::awaitable<bool> headExchange(Stream& stream, beast::http::request<beast::http::empty_body>& request)
{
    auto [writeError, written] =
        co_await beast::http::async_write(stream, request, asio::as_tuple(asio::use_awaitable));
    (void)written;
    if (writeError) co_return false;
    beast::flat_buffer buffer;
    // The answer to HEAD announces a body that never comes.
    beast::http::response_parser<beast::http::empty_body> response;
    response.skip(true);
    auto [readError, read] =
        co_await beast::http::async_read_header(stream, buffer, response, asio::as_tuple(asio::use_awaitable));
    (void)read;
    co_return !readError;
}

} // namespace

asio::awaitable<bool> AddressChecker::headProbe(std::string url, std::optional<std::string> hostHeader)
{
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority() || parsed->host().empty()) co_return false;
    const bool tls = parsed->scheme() == "https";
    if (!tls && parsed->scheme() != "http") co_return false;
    const std::string host = std::string(parsed->encoded_host_address());
    const std::string port = parsed->has_port() ? std::string(parsed->port()) : (tls ? "443" : "80");
    // The certificate must be valid for this name, though the connection goes to the address.
    const std::string name = hostHeader.value_or(std::string(parsed->encoded_host()));
    std::string target(parsed->encoded_path());
    if (target.empty()) target = "/";
    beast::http::request<beast::http::empty_body> request{beast::http::verb::head, target, 11};
    request.set(beast::http::field::host, hostHeader.value_or(std::string(parsed->encoded_host_and_port())));
    request.set(beast::http::field::connection, "close");

    auto executor = co_await asio::this_coro::executor;
    try {
        asio::ip::tcp::resolver resolver(executor);
        // A numeric address: no name server is asked here.
        auto [resolveError, endpoints] = co_await resolver.async_resolve(
            host, port, asio::ip::resolver_base::numeric_host, asio::as_tuple(asio::use_awaitable));
        if (resolveError) co_return false;
        if (!tls) {
            beast::tcp_stream stream(executor);
            stream.expires_after(addressProbeLimit);
            auto [connectError, endpoint] =
                co_await stream.async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
            (void)endpoint;
            if (connectError) co_return false;
            co_return co_await headExchange(stream, request);
        }
        asio::ssl::context context(asio::ssl::context::tls_client);
        trustSystemAuthorities(context);
        beast::ssl_stream<beast::tcp_stream> secure(executor, context);
        auto& stream = beast::get_lowest_layer(secure);
        stream.expires_after(addressProbeLimit);
        auto [connectError, endpoint] = co_await stream.async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
        (void)endpoint;
        if (connectError) co_return false;
        if (!AddressEntry::isIPv4(name)) SSL_set_tlsext_host_name(secure.native_handle(), name.c_str());
        secure.set_verify_mode(asio::ssl::verify_peer);
        secure.set_verify_callback(asio::ssl::host_name_verification(name));
        auto [handshakeError] =
            co_await secure.async_handshake(asio::ssl::stream_base::client, asio::as_tuple(asio::use_awaitable));
        if (handshakeError) co_return false;
        co_return co_await headExchange(secure, request);
    } catch (const boost::system::system_error&) {
        co_return false;
    }
}

AddressChecker AddressChecker::live() { return AddressChecker{systemResolve, headProbe}; }

namespace {

// Parameters, not captures: the coroutine outlives the loop that starts it.
asio::awaitable<AddressStatus> checkOne(AddressChecker self, AddressEntry entry, std::vector<std::string> ownIPs)
{
    switch (entry.kind) {
    case AddressKind::online: co_return AddressStatus::of(AddressStatus::Case::unknown);
    case AddressKind::interface: {
        const bool ok = co_await self.probe(entry.guestURL(), std::nullopt);
        co_return AddressCheck::evaluate(entry.kind, {}, ownIPs, ok);
    }
    case AddressKind::domain:
    case AddressKind::mdns: break;
    }
    if (ownIPs.empty()) co_return AddressStatus::of(AddressStatus::Case::noNetwork);
    const auto resolved = co_await self.resolve(entry.host);
    for (const auto& r : resolved) {
        if (std::find(ownIPs.begin(), ownIPs.end(), r) == ownIPs.end()) continue;
        const bool ok = co_await self.probe(entry.guestURL(r), entry.host);
        co_return AddressCheck::evaluate(entry.kind, resolved, ownIPs, ok);
    }
    co_return AddressCheck::evaluate(entry.kind, resolved, ownIPs, std::nullopt);
}

} // namespace

asio::awaitable<std::map<std::string, AddressStatus>> AddressChecker::check(std::vector<AddressEntry> entries,
                                                                            std::vector<OwnAddress> own) const
{
    std::vector<std::string> ownIPs;
    for (const auto& o : own) ownIPs.push_back(o.ip);

    struct Collect {
        std::mutex mutex;
        std::map<std::string, AddressStatus> result;
        std::size_t remaining = 0;
        std::optional<asio::steady_timer> done;
    };
    auto executor = co_await asio::this_coro::executor;
    auto strand = asio::make_strand(executor);
    auto collect = std::make_shared<Collect>();
    collect->remaining = entries.size();
    collect->done.emplace(strand, asio::steady_timer::time_point::max());
    if (entries.empty()) co_return collect->result;

    const AddressChecker self = *this;
    for (auto& entry : entries) {
        asio::co_spawn(strand, checkOne(self, entry, ownIPs),
                       [collect, id = entry.id, strand](std::exception_ptr error, AddressStatus status) {
                           // A failing probe function counts as no answer for that entry.
                           if (error) status = AddressStatus::of(AddressStatus::Case::noAnswer);
                           std::lock_guard lock(collect->mutex);
                           collect->result.insert_or_assign(id, status);
                           if (--collect->remaining == 0) asio::post(strand, [collect] { collect->done->cancel(); });
                       });
    }
    // On the strand, the timer's cancel cannot come before the wait has begun.
    co_await asio::post(strand, asio::use_awaitable);
    bool waiting = false;
    {
        std::lock_guard lock(collect->mutex);
        waiting = collect->remaining > 0;
    }
    if (waiting) co_await collect->done->async_wait(asio::as_tuple(asio::use_awaitable));
    std::map<std::string, AddressStatus> result;
    {
        std::lock_guard lock(collect->mutex);
        result = collect->result;
    }
    co_await asio::post(executor, asio::use_awaitable);
    co_return result;
}

} // namespace kelvane
