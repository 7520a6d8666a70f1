#include "core/platform_client/AnmeldeEmpfaenger.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace kelvane {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto empfaengerTuple = asio::as_tuple(asio::use_awaitable);
// A request head longer than this is no callback of ours.
constexpr std::size_t empfaengerKopfGrenze = 8 * 1024;
// A connection that sends no whole head in this time is closed (a browser's idle preconnect).
constexpr std::chrono::seconds empfaengerKopfZeit{30};

const std::string empfaengerNichtGefunden =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";

} // namespace

struct AnmeldeEmpfaenger::Impl {
    explicit Impl(asio::any_io_executor executor)
        : strand(asio::make_strand(executor)), acceptor(strand), signal(strand)
    {
    }

    asio::strand<asio::any_io_executor> strand;
    tcp::acceptor acceptor;
    // Expires at the deadline; cancelled when a callback arrives or on stop.
    asio::steady_timer signal;
    std::string erwarteterState;
    bool gestoppt = false;
    std::optional<BrowserAnmeldung::Rueckruf> ergebnis;
    std::shared_ptr<tcp::socket> gehalten;
    std::vector<std::weak_ptr<tcp::socket>> offen;

    void schliessen(tcp::socket& socket)
    {
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    void alleSchliessen()
    {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        for (auto& weak : offen)
            if (auto s = weak.lock(); s && s != gehalten) schliessen(*s);
        offen.clear();
    }

    static asio::awaitable<void> verbindung(std::shared_ptr<Impl> self, std::shared_ptr<tcp::socket> socket)
    {
        asio::steady_timer frist(self->strand, empfaengerKopfZeit);
        std::weak_ptr<tcp::socket> weak = socket;
        frist.async_wait([weak](boost::system::error_code ec) {
            if (ec) return;
            if (auto s = weak.lock()) {
                boost::system::error_code ignored;
                s->close(ignored);
            }
        });
        std::string kopf;
        auto [ec, gelesen] = co_await asio::async_read_until(*socket, asio::dynamic_buffer(kopf, empfaengerKopfGrenze),
                                                             "\r\n\r\n", empfaengerTuple);
        frist.cancel();
        if (ec) {
            self->schliessen(*socket);
            co_return;
        }
        const std::string zeile = kopf.substr(0, kopf.find("\r\n"));
        std::optional<BrowserAnmeldung::Rueckruf> rueckruf;
        if (!self->ergebnis && !self->gestoppt)
            rueckruf = BrowserAnmeldung::rueckrufAuswerten(zeile, self->erwarteterState);
        if (!rueckruf) {
            co_await asio::async_write(*socket, asio::buffer(empfaengerNichtGefunden), empfaengerTuple);
            self->schliessen(*socket);
            co_return;
        }
        self->ergebnis = std::move(rueckruf);
        self->gehalten = socket;
        self->alleSchliessen();
        self->signal.cancel();
    }

    static asio::awaitable<void> annehmen(std::shared_ptr<Impl> self)
    {
        while (self->acceptor.is_open()) {
            auto socket = std::make_shared<tcp::socket>(self->strand);
            auto [ec] = co_await self->acceptor.async_accept(*socket, empfaengerTuple);
            if (ec) {
                if (!self->acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
                continue;
            }
            // A late connection after the callback is answered like any other stray request.
            std::erase_if(self->offen, [](const auto& w) { return w.expired(); });
            self->offen.push_back(socket);
            asio::co_spawn(self->strand, verbindung(self, socket), asio::detached);
        }
    }
};

AnmeldeEmpfaenger::AnmeldeEmpfaenger(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AnmeldeEmpfaenger::~AnmeldeEmpfaenger() { stoppen(); }

std::shared_ptr<AnmeldeEmpfaenger> AnmeldeEmpfaenger::starten(asio::any_io_executor executor,
                                                              std::string erwarteterState)
{
    auto impl = std::make_unique<Impl>(executor);
    impl->erwarteterState = std::move(erwarteterState);
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    boost::system::error_code ec;
    for (int versuch = 0; versuch < 5; ++versuch) {
        impl->acceptor.open(loopback.protocol());
        impl->acceptor.bind(loopback, ec);
        if (!ec && impl->acceptor.local_endpoint().port() != BrowserAnmeldung::gesperrterPort) break;
        if (!ec) ec = asio::error::address_in_use;
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
    }
    if (ec) throw std::system_error(ec, "Anmeldung: kein Port auf 127.0.0.1");
    impl->acceptor.listen(asio::socket_base::max_listen_connections);
    auto empfaenger = std::make_shared<AnmeldeEmpfaenger>(std::move(impl));
    std::shared_ptr<Impl> shared = empfaenger->impl_;
    asio::co_spawn(shared->strand, Impl::annehmen(shared), asio::detached);
    return empfaenger;
}

std::uint16_t AnmeldeEmpfaenger::port() const
{
    boost::system::error_code ec;
    auto endpoint = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

asio::awaitable<std::optional<BrowserAnmeldung::Rueckruf>> AnmeldeEmpfaenger::warten(std::chrono::milliseconds zeit)
{
    std::shared_ptr<Impl> self = impl_;
    co_await asio::dispatch(asio::bind_executor(self->strand, asio::use_awaitable));
    if (!self->gestoppt && !self->ergebnis) {
        self->signal.expires_after(zeit);
        co_await self->signal.async_wait(empfaengerTuple);
    }
    if (!self->ergebnis) {
        // Timed out or stopped: nothing more is accepted.
        self->gestoppt = true;
        self->alleSchliessen();
    }
    co_return self->ergebnis;
}

asio::awaitable<void> AnmeldeEmpfaenger::abschliessen(std::string ziel)
{
    std::shared_ptr<Impl> self = impl_;
    co_await asio::dispatch(asio::bind_executor(self->strand, asio::use_awaitable));
    std::shared_ptr<tcp::socket> socket = std::move(self->gehalten);
    self->gestoppt = true;
    self->alleSchliessen();
    if (!socket) co_return;
    // The target is an address we made; a line break in it would split the header.
    if (ziel.find_first_of("\r\n") != std::string::npos) ziel.clear();
    const std::string antwort = "HTTP/1.1 303 See Other\r\nLocation: " + ziel +
                                "\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    co_await asio::async_write(*socket, asio::buffer(antwort), empfaengerTuple);
    self->schliessen(*socket);
}

void AnmeldeEmpfaenger::stoppen()
{
    std::shared_ptr<Impl> self = impl_;
    asio::dispatch(self->strand, [self] {
        self->gestoppt = true;
        self->alleSchliessen();
        if (self->gehalten) self->schliessen(*self->gehalten);
        self->gehalten.reset();
        self->signal.cancel();
    });
}

} // namespace kelvane
