#include "fakes/FakePlatform.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "fakes/FakePlatformImpl.hpp"

namespace kelvane::test {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;

asio::awaitable<void> FakePlatform::Impl::accept()
{
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(platformTuple);
        if (ec) co_return;
        if (options.tls) {
            asio::co_spawn(io, tlsOperate(std::move(socket)), asio::detached);
        } else {
            asio::co_spawn(io, plainOperate(std::move(socket)), asio::detached);
        }
    }
}

FakePlatform::FakePlatform() : FakePlatform(Options{}) {}

FakePlatform::FakePlatform(Options options) : impl_(std::make_shared<Impl>(std::move(options)))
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
    asio::co_spawn(impl.io, impl.accept(), asio::detached);
    impl.thread = std::thread([&impl] { impl.io.run(); });
}

FakePlatform::~FakePlatform()
{
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t FakePlatform::port() const { return impl_->port; }

std::string FakePlatform::url(std::string_view path) const
{
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) +
           std::string(path);
}

const std::string& FakePlatform::certificatePEM() const { return impl_->certificatePEM; }
const std::string& FakePlatform::access() const { return impl_->options.access; }

void FakePlatform::setReady(std::string message)
{
    std::lock_guard lock(impl_->mutex);
    impl_->ready = std::move(message);
}

void FakePlatform::setAfterReady(std::vector<std::string> frames)
{
    std::lock_guard lock(impl_->mutex);
    impl_->afterReady = std::move(frames);
}

void FakePlatform::setAnswer(std::string type, std::string message)
{
    std::lock_guard lock(impl_->mutex);
    impl_->answers[std::move(type)] = std::move(message);
}

void FakePlatform::send(std::string message)
{
    auto impl = impl_;
    asio::post(impl->io, [impl, message = std::move(message)] {
        for (auto& weak : impl->sender)
            if (auto link = weak.lock()) link->push(false, message);
    });
}

void FakePlatform::senderDisconnect()
{
    auto impl = impl_;
    asio::post(impl->io, [impl] {
        for (auto& weak : impl->sender)
            if (auto link = weak.lock()) link->close();
        impl->sender.clear();
    });
}

std::size_t FakePlatform::senderConnections() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->openSender;
}

std::vector<std::string> FakePlatform::senderMessages() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

std::vector<std::string> FakePlatform::senderBlocks() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->blocks;
}

bool FakePlatform::waitOnSender(std::size_t connections, std::chrono::milliseconds time) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, time, [&] { return impl_->openSender >= connections; });
}

bool FakePlatform::waitOnMessages(std::size_t integer, std::chrono::milliseconds time) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, time, [&] { return impl_->messages.size() >= integer; });
}

bool FakePlatform::waitOnBlocks(std::size_t integer, std::chrono::milliseconds time) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, time, [&] { return impl_->blocks.size() >= integer; });
}

void FakePlatform::setSpeaker(std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->speaker = std::move(body);
}

void FakePlatform::setSchedule(std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->schedule = std::move(body);
}

void FakePlatform::setVisitorsFrame(std::vector<std::string> frames)
{
    std::lock_guard lock(impl_->mutex);
    impl_->decodeFrame = std::move(frames);
}

std::vector<std::string> FakePlatform::visitorsMessages() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->visitorsMessages;
}

bool FakePlatform::waitOnVisitorsMessages(std::size_t integer, std::chrono::milliseconds time) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, time, [&] { return impl_->visitorsMessages.size() >= integer; });
}

std::string FakePlatform::pcmFrame(std::uint32_t rate, const std::vector<std::int16_t>& samples)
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

std::string FakePlatform::ulawFrame(std::uint32_t rate, const std::vector<std::uint8_t>& bytes)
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

std::vector<FakePlatform::SignIn> FakePlatform::signIns() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->signIns;
}

std::vector<std::string> FakePlatform::issuedAccesses() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->emitted;
}

std::vector<RecordedRequest> FakePlatform::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

} // namespace kelvane::test

namespace kelvane::test {

void FakePlatform::setVoices(std::string body, int saveStatus)
{
    std::lock_guard lock(impl_->mutex);
    impl_->voices = std::move(body);
    impl_->voiceStatus = saveStatus;
}

std::vector<std::pair<std::string, std::string>> FakePlatform::voicesChosen() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->voicesChosen;
}

void FakePlatform::setGlossaryContext(std::string language, int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->glossaryContext[std::move(language)] = {status, std::move(body)};
}

void FakePlatform::setTerms(int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->terms = {status, std::move(body)};
}

void FakePlatform::setListenersLink(int status, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->listenersLink = std::make_pair(status, std::move(body));
}

void FakePlatform::setTokenAnswers(std::vector<std::pair<int, std::string>> answers)
{
    std::lock_guard lock(impl_->mutex);
    impl_->tokenAnswers.assign(answers.begin(), answers.end());
}

void FakePlatform::setSenderRefuse(std::optional<int> status)
{
    std::lock_guard lock(impl_->mutex);
    impl_->senderRefuse = status;
}

std::vector<std::string> FakePlatform::revokedAccesses() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->revoke;
}

} // namespace kelvane::test
