#include "fakes/FakePlattform.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "fakes/FakePlattformImpl.hpp"

namespace kelvane::test {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;

asio::awaitable<void> FakePlattform::Impl::annehmen()
{
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(plattformTuple);
        if (ec) co_return;
        if (options.tls) {
            asio::co_spawn(io, tlsBedienen(std::move(socket)), asio::detached);
        } else {
            asio::co_spawn(io, plainBedienen(std::move(socket)), asio::detached);
        }
    }
}

FakePlattform::FakePlattform() : FakePlattform(Options{}) {}

FakePlattform::FakePlattform(Options options) : impl_(std::make_shared<Impl>(std::move(options)))
{
    Impl& impl = *impl_;
    if (impl.options.tls) {
        const TestCertificate& certificate = TestCertificate::loopback();
        impl.certificatePEM = certificate.certificatePEM;
        impl.sslContext.use_certificate_chain(asio::buffer(certificate.certificatePEM));
        impl.sslContext.use_private_key(asio::buffer(certificate.privateKeyPEM), ssl::context::pem);
    }
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), impl.options.port);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl.acceptor.bind(endpoint);
    impl.acceptor.listen();
    impl.port = impl.acceptor.local_endpoint().port();
    asio::co_spawn(impl.io, impl.annehmen(), asio::detached);
    impl.thread = std::thread([&impl] { impl.io.run(); });
}

FakePlattform::~FakePlattform()
{
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t FakePlattform::port() const { return impl_->port; }

std::string FakePlattform::url(std::string_view path) const
{
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) +
           std::string(path);
}

const std::string& FakePlattform::certificatePEM() const { return impl_->certificatePEM; }
const std::string& FakePlattform::zugang() const { return impl_->options.zugang; }

void FakePlattform::setBereit(std::string message)
{
    std::lock_guard lock(impl_->mutex);
    impl_->bereit = std::move(message);
}

void FakePlattform::setNachBereit(std::vector<std::string> frames)
{
    std::lock_guard lock(impl_->mutex);
    impl_->nachBereit = std::move(frames);
}

void FakePlattform::setAntwort(std::string type, std::string message)
{
    std::lock_guard lock(impl_->mutex);
    impl_->antworten[std::move(type)] = std::move(message);
}

void FakePlattform::senden(std::string message)
{
    auto impl = impl_;
    asio::post(impl->io, [impl, message = std::move(message)] {
        for (auto& weak : impl->sender)
            if (auto link = weak.lock()) link->push(false, message);
    });
}

void FakePlattform::senderTrennen()
{
    auto impl = impl_;
    asio::post(impl->io, [impl] {
        for (auto& weak : impl->sender)
            if (auto link = weak.lock()) link->close();
        impl->sender.clear();
    });
}

std::size_t FakePlattform::senderVerbindungen() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->offeneSender;
}

std::vector<std::string> FakePlattform::senderNachrichten() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->nachrichten;
}

std::vector<std::string> FakePlattform::senderBloecke() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->bloecke;
}

bool FakePlattform::warteAufSender(std::size_t verbindungen, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->offeneSender >= verbindungen; });
}

bool FakePlattform::warteAufNachrichten(std::size_t anzahl, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->nachrichten.size() >= anzahl; });
}

bool FakePlattform::warteAufBloecke(std::size_t anzahl, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->bloecke.size() >= anzahl; });
}

void FakePlattform::setSprecher(std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->sprecher = std::move(body);
}

void FakePlattform::setZeitplan(std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->zeitplan = std::move(body);
}

void FakePlattform::setBesucherRahmen(std::vector<std::string> frames)
{
    std::lock_guard lock(impl_->mutex);
    impl_->rahmen = std::move(frames);
}

std::vector<std::string> FakePlattform::besucherNachrichten() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->besucherNachrichten;
}

bool FakePlattform::warteAufBesucherNachrichten(std::size_t anzahl, std::chrono::milliseconds zeit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, zeit, [&] { return impl_->besucherNachrichten.size() >= anzahl; });
}

std::string FakePlattform::pcmRahmen(std::uint32_t rate, const std::vector<std::int16_t>& samples)
{
    std::string f = {1,
                     1,
                     0,
                     0,
                     static_cast<char>(rate & 0xff),
                     static_cast<char>((rate >> 8) & 0xff),
                     static_cast<char>((rate >> 16) & 0xff),
                     static_cast<char>(rate >> 24)};
    for (auto s : samples) {
        const auto v = static_cast<std::uint16_t>(s);
        f += static_cast<char>(v & 0xff);
        f += static_cast<char>(v >> 8);
    }
    return f;
}

std::string FakePlattform::ulawRahmen(std::uint32_t rate, const std::vector<std::uint8_t>& bytes)
{
    std::string f = {1,
                     2,
                     0,
                     0,
                     static_cast<char>(rate & 0xff),
                     static_cast<char>((rate >> 8) & 0xff),
                     static_cast<char>((rate >> 16) & 0xff),
                     static_cast<char>(rate >> 24)};
    for (auto b : bytes) f += static_cast<char>(b);
    return f;
}

std::vector<FakePlattform::Anmeldung> FakePlattform::anmeldungen() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->anmeldungen;
}

std::vector<std::string> FakePlattform::ausgegebeneZugaenge() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->ausgegeben;
}

std::vector<RecordedRequest> FakePlattform::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

} // namespace kelvane::test

namespace kelvane::test {

void FakePlattform::setStimmen(std::string body, int speichernStatus)
{
    std::lock_guard lock(impl_->mutex);
    impl_->stimmen = std::move(body);
    impl_->stimmeStatus = speichernStatus;
}

std::vector<std::pair<std::string, std::string>> FakePlattform::stimmenGewaehlt() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->stimmenGewaehlt;
}

void FakePlattform::setGlossarKontext(std::string sprache, int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->glossarKontext[std::move(sprache)] = {status, std::move(body)};
}

void FakePlattform::setBegriffe(int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->begriffe = {status, std::move(body)};
}

void FakePlattform::setZuhoererLink(int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->zuhoererLink = std::make_pair(status, std::move(body));
}

void FakePlattform::setTokenAntworten(std::vector<std::pair<int, std::string>> antworten)
{
    std::lock_guard lock(impl_->mutex);
    impl_->tokenAntworten.assign(antworten.begin(), antworten.end());
}

void FakePlattform::setSenderAblehnen(std::optional<int> status)
{
    std::lock_guard lock(impl_->mutex);
    impl_->senderAblehnen = status;
}

std::vector<std::string> FakePlattform::widerrufeneZugaenge() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->widerrufen;
}

} // namespace kelvane::test
