// The platform client's protocol pieces against the fake platform, over the real wire: the
// sender link and the visitor link as WebSockets over TLS, the REST routes over HTTPS, and the
// sign-in from the sign-in page to the loopback receiver and the code exchange.

#include "fakes/FakePlatform.hpp"

#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPClient.hpp"
#include "core/platform_client/AccountWebLink.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/platform_client/PlatformAudio.hpp"
#include "core/platform_client/PlatformAudioBlocker.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/platform_client/PlatformMessage.hpp"
#include "core/platform_client/PlatformMessages.hpp"
#include "core/platform_client/PlatformSpeaker.hpp"
#include "core/platform_client/ScheduleEvent.hpp"
#include "core/platform_client/SignInReceiver.hpp"
#include "core/util/JSON.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A blocking WebSocket client over TLS, trusting the fake's certificate.
class Connection {
public:
    // Connects, does the TLS handshake and then the WebSocket upgrade, all blocking. A refused
    // upgrade throws boost::system::system_error out of the constructor, which the token test
    // relies on.
    Connection(const test::FakePlatform& platform, const boost::urls::url& address, std::optional<std::string> bearer)
        : tls_(ssl::context::tls_client), ws_(io_, tls_)
    {
        tls_.add_certificate_authority(asio::buffer(platform.certificatePEM()));
        tls_.set_verify_mode(ssl::verify_peer);
        tcp::resolver resolver(io_);
        asio::connect(beast::get_lowest_layer(ws_),
                      resolver.resolve(std::string(address.host()), std::string(address.port())));
        ws_.next_layer().handshake(ssl::stream_base::client);
        // The decorator has to be set before the upgrade below, since it adds the header to that
        // request. Without a bearer the request goes out with no Authorization header.
        if (bearer)
            ws_.set_option(websocket::stream_base::decorator([token = *bearer](websocket::request_type& r) {
                r.set(beast::http::field::authorization, "Bearer " + token);
            }));
        ws_.handshake(std::string(address.host()) + ":" + std::string(address.port()),
                      std::string(address.encoded_path()));
    }

    void text(const std::string& bytes)
    {
        // The text or binary mode stays set on the stream, so both senders set it before they
        // write.
        ws_.text(true);
        ws_.write(asio::buffer(bytes));
    }
    void binary(const std::string& bytes)
    {
        ws_.binary(true);
        ws_.write(asio::buffer(bytes));
    }
    std::string read()
    {
        beast::flat_buffer buffer;
        // Reads one whole message, however many frames it came in, and blocks until it is there. A
        // message that never comes leaves the test hanging here.
        ws_.read(buffer);
        return beast::buffers_to_string(buffer.data());
    }
    // Tells the kind of the message read last, so it has to be asked before the next read.
    bool lastBinary() const { return ws_.got_binary(); }
    void sendClose() { ws_.close(websocket::close_code::normal); }

private:
    // ws_ is built on io_ and tls_ and must be destroyed before them, which this order ensures.
    asio::io_context io_;
    ssl::context tls_;
    websocket::stream<ssl::stream<tcp::socket>> ws_;
};

boost::urls::url basisFrom(const test::FakePlatform& p) { return boost::urls::url(p.url("/")); }

TEST(FakePlatform, SenderLinkConversation)
{
    test::FakePlatform platform;
    // The greeting and the answer to start are set before the connection opens, because the
    // greeting is read before the client has sent anything.
    platform.setReady(
        R"({"type":"bereit","laufend":{"zustand":"bereit"},"gemeinde":{"name":"St. Petri"},"dolmetscher":true})");
    platform.setAnswer(
        "start",
        R"({"type":"status","zustand":"laeuft","hoererGesamt":3,"sprecher":{"id":"sp_anna","moeglich":true}})");
    auto address = PlatformMessages::address(basisFrom(platform));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->scheme(), "wss");
    Connection link(platform, *address, platform.access());

    auto ready = PlatformMessage::read(link.read());
    ASSERT_TRUE(ready.is<PlatformMessage::Ready>());
    EXPECT_EQ(*ready.as<PlatformMessage::Ready>(), (PlatformMessage::Ready{false, true, "St. Petri"}));

    const std::vector<std::string> sent = {
        PlatformMessages::start("de", std::vector<std::string>{"en", "fr"}, "sp_anna", std::nullopt, std::nullopt),
        PlatformMessages::tor(GateMode::auto_),
        PlatformMessages::tempo({TempoSetting::Mode::auto_, TempoSetting::BaseTempo::normal, true})};
    for (const auto& m : sent) link.text(m);
    // Of the three messages sent, start alone has an answer, so the next thing to read is its
    // status.
    auto status = PlatformMessage::read(link.read());
    ASSERT_TRUE(status.is<PlatformMessage::Status>());
    EXPECT_TRUE(status.as<PlatformMessage::Status>()->status.running);
    EXPECT_EQ(status.as<PlatformMessage::Status>()->status.speakerID, "sp_anna");

    // One second of 48 kHz audio in 10 ms chunks: ten blocks, in order.
    PlatformAudioBlocker blocker;
    // The level meter sees the same samples as the blocker, so the peak reported later can be
    // worked out from the chunk values.
    LevelMeter level;
    std::size_t blocks = 0;
    for (int chunk = 0; chunk < 100; ++chunk) {
        // A chunk is 480 samples of one value, 0 for the first and 9900 for the last. The value
        // tells in the received bytes which chunk they came from.
        std::vector<std::int16_t> samples(480, static_cast<std::int16_t>(chunk * 100));
        level.push(samples);
        for (const auto& block : blocker.push(samples, 48000)) {
            link.binary(block);
            ++blocks;
        }
    }
    EXPECT_EQ(blocks, 10u);
    link.text(PlatformMessages::level(level.collect()));
    // The pong being the very next message shows that neither the audio blocks nor the level were
    // answered.
    link.text(PlatformMessages::ping());
    EXPECT_TRUE(PlatformMessage::read(link.read()).is<PlatformMessage::Pong>());

    // What the platform pushes is read as its case.
    platform.send(R"({"type":"satz","sprache":"en","text":"Peace be with you."})");
    platform.send(R"({"type":"zeitplan","art":"ende_bald","verlaengern":[15,30]})");
    platform.send(R"({"type":"neu"})");
    EXPECT_EQ(PlatformMessage::read(link.read()),
              (PlatformMessage{PlatformMessage::Sentence{"en", "Peace be with you."}}));
    EXPECT_TRUE(PlatformMessage::read(link.read()).is<PlatformMessage::Schedule>());
    // A type the client does not know becomes Unknown instead of an error, so the platform can add
    // messages without breaking the link.
    EXPECT_TRUE(PlatformMessage::read(link.read()).is<PlatformMessage::Unknown>());

    link.text(PlatformMessages::stop());
    // The platform receives on its own side while this thread goes on, so the test waits for the
    // counts before it looks. The six messages are the three in sent, the level, the ping and the
    // stop.
    ASSERT_TRUE(platform.waitOnMessages(6));
    ASSERT_TRUE(platform.waitOnBlocks(10));
    auto received = platform.senderMessages();
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + 3), sent);
    // The peak is 9900 / 32768 = 0.30212, rounded to four places. The comparison is on exact text,
    // so the order of the keys counts too.
    EXPECT_EQ(received[3], R"({"spitze":0.3021,"type":"pegel"})");
    EXPECT_EQ(received[5], R"({"type":"stopp"})");
    const auto bytes = platform.senderBlocks();
    ASSERT_EQ(bytes.size(), 10u);
    // 3200 bytes are 1600 samples of 16 bits, a tenth of a second at 16 kHz: the 48 kHz input has
    // been brought down to a third.
    for (const auto& b : bytes) EXPECT_EQ(b.size(), 3200u);
    // The low byte comes first: 0x28 0x23 reads as 0x2328, which is 9000.
    EXPECT_EQ(bytes[9].substr(0, 2), std::string("\x28\x23", 2)); // the tenth block starts with chunk 90: 9000
}

TEST(FakePlatform, SenderLinkNeedsTheAccountToken)
{
    test::FakePlatform platform;
    auto address = PlatformMessages::address(basisFrom(platform));
    // Both the missing and the wrong token fail during the upgrade, so the platform never counts a
    // sender connection.
    EXPECT_THROW(Connection(platform, *address, std::nullopt), boost::system::system_error);
    EXPECT_THROW(Connection(platform, *address, std::string("kfa_falsch")), boost::system::system_error);
    EXPECT_EQ(platform.senderConnections(), 0u);
}

TEST(FakePlatform, RestRoutes)
{
    test::FakePlatform platform;
    HTTPClient client({.trustedCaPem = platform.certificatePEM()});
    // Fetches a path on the fake platform, with the account token where one is given. The client
    // trusts the fake's certificate, without which the HTTPS requests would fail.
    auto fetchLink = [&](const std::string& path, std::optional<std::string> token) {
        HTTPRequest r{.url = platform.url(path)};
        if (token) r.headers.add("Authorization", "Bearer " + *token);
        return test::runAwaitable(client.fetch(r));
    };

    auto speaker = fetchLink("/api/v1/stimmen/sprecher", platform.access());
    ASSERT_EQ(speaker.status, 200);
    auto list = PlatformSpeaker::list(speaker.body);
    ASSERT_EQ(list.size(), 2u); // the broken profile is left out
    EXPECT_EQ(list[0].name, "Anna");
    EXPECT_EQ(list[1].id, "sp_bert");
    EXPECT_TRUE(list[1].hatDetails());
    EXPECT_EQ(fetchLink("/api/v1/stimmen/sprecher", std::nullopt).status, 401);

    platform.setSchedule(
        R"({"jetzt":"2026-12-20T09:02:00Z","sendung":{"laeuft":false},"termin":{"id":"t1",)"
        R"("name":"Gottesdienst","start":"2026-12-20T10:00:00+01:00","ende":"2026-12-20T10:30:00Z"}})");
    auto schedule = fetchLink("/api/v1/live/zeitplan/naechster", platform.access());
    ASSERT_EQ(schedule.status, 200);
    // The platform's clock says 09:02 while the local one is taken as 09:00, which gives the
    // offset of 120 seconds checked below.
    const double local = *ScheduleEvent::datum("2026-12-20T09:00:00Z");
    auto response = ScheduleEvent::read(schedule.body, local);
    ASSERT_TRUE(response && response->event);
    EXPECT_EQ(response->offset, 120);
    // The local time 09:58 plus the offset is 10:00 UTC on the platform's clock. The event starts
    // at 10:00+01:00, which is 09:00 UTC, and ends at 10:30 UTC, so the start is due.
    EXPECT_TRUE(response->event->startDue(local + 3600 - 120, response->offset));

    auto link =
        test::runAwaitable(AccountWebLink::fetchLink(basisFrom(platform), platform.access(), "/admin/stimmen", client));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->port(), std::to_string(platform.port()));
    // The link is followed without a token: the code in its query is what signs the browser in.
    EXPECT_EQ(fetchLink(std::string(link->encoded_target()), std::nullopt).status, 200);
    EXPECT_FALSE(
        test::runAwaitable(AccountWebLink::fetchLink(basisFrom(platform), "kfa_falsch", "/admin", client, 1ms)));
}

TEST(FakePlatform, VisitorLinkPlaysPCMAndMuLaw)
{
    test::FakePlatform platform({.visitorsCode = std::string("K9")});
    // The first two frames decode to known samples. The third is broken on purpose, to show that a
    // bad frame costs just that frame.
    platform.setVisitorsFrame({test::FakePlatform::pcmFrame(24000, {0, 16384, -32768}),
                               test::FakePlatform::ulawFrame(8000, {0xff, 0x00, 0x80}),
                               std::string("\x02kaputt..", 10)});
    auto access = PlatformAudio::access(boost::urls::url(platform.url("/st-petri/gottesdienst?k=K9")));
    ASSERT_TRUE(access);
    // The visitor's address is taken apart: the first path segment is the slug, the parameter k
    // the code, and what remains as basis has no path.
    EXPECT_EQ(access->slug, "st-petri");
    EXPECT_EQ(access->code, "K9");
    EXPECT_EQ(access->basis.buffer(), platform.url());

    HTTPClient client({.trustedCaPem = platform.certificatePEM()});
    // Slug and code are first exchanged for a visitor token over REST. The WebSocket is opened
    // afterwards, since its first message carries that token.
    HTTPRequest r{.method = "POST",
                  .url = std::string(BrowserSignIn::append(access->basis, "api/v1/live/besucher/zugang").buffer())};
    r.headers.add("Content-Type", "application/json");
    r.body = platform::write(JSON{{"slug", access->slug}, {"code", *access->code}});
    auto token = test::runAwaitable(client.fetch(r));
    ASSERT_EQ(token.status, 200);
    const std::string visitorToken = JSON::parse(token.body)["token"];

    auto address = PlatformAudio::address(access->basis);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->buffer(), "wss://127.0.0.1:" + std::to_string(platform.port()) + "/ws/besucher");
    // Visitors send no Authorization header; signing in is the first text message on the open
    // link.
    Connection link(platform, *address, std::nullopt);
    link.text(PlatformAudio::signIn(visitorToken));
    EXPECT_EQ(JSON::parse(link.read())["type"], "hello");
    EXPECT_EQ(JSON::parse(link.read())["type"], "ping");
    // The client answers the platform's ping itself, in a JSON message of its own and not in a
    // WebSocket control frame.
    link.text(PlatformAudio::pong());
    link.text(PlatformAudio::language("en"));
    link.text(PlatformAudio::audioAn());

    auto pcm = PlatformAudio::decodeFrame(link.read());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->rate, 24000);
    // Samples are divided by 32768: 16384 becomes 0.5 and -32768 becomes exactly -1.
    EXPECT_EQ(pcm->samples, (std::vector<float>{0.0f, 0.5f, -1.0f}));
    auto ulaw = PlatformAudio::decodeFrame(link.read());
    ASSERT_TRUE(ulaw);
    EXPECT_EQ(ulaw->rate, 8000);
    // In mu-law 0xff is silence, while 0x00 and 0x80 are the negative and positive extremes,
    // -32124 and 32124 on the 16-bit scale.
    EXPECT_EQ(ulaw->samples, (std::vector<float>{0.0f, -32124.0f / 32768.0f, 32124.0f / 32768.0f}));
    EXPECT_TRUE(link.lastBinary());
    EXPECT_FALSE(PlatformAudio::decodeFrame(link.read())); // dropped, the link stays open
    // Sign-in, pong, language and audio request make four messages, which puts the pong at index
    // 1.
    ASSERT_TRUE(platform.waitOnVisitorsMessages(4));
    EXPECT_EQ(platform.visitorsMessages()[1], R"({"type":"pong"})");
    link.sendClose();
}

// The sign-in without a browser: the page's link is followed by hand (the browser test in
// tests/e2e/browser-login.mjs clicks it in chromium).
TEST(FakePlatform, SignInThroughTheLoopbackReceiver)
{
    test::FakePlatform platform;
    HTTPClient client({.trustedCaPem = platform.certificatePEM()});
    asio::io_context io;
    // The guard keeps run() from returning while nothing is pending. The receiver needs a thread
    // of its own, because this one blocks on its fetches.
    auto work = asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });

    const std::string verifier = BrowserSignIn::randomness();
    const std::string state = BrowserSignIn::randomness();
    auto receiver = SignInReceiver::launch(io.get_executor(), state);
    // The redirect contains the port the receiver really got, so the receiver has to be listening
    // before the sign-in address can be built.
    const std::string redirect = BrowserSignIn::redirect(receiver->port());
    // The wait starts before the page is fetched and runs on the other thread; the future hands
    // its result back here.
    auto wait = asio::co_spawn(io, receiver->wait(30s), asio::use_future);

    auto page = test::runAwaitable(client.fetch(
        HTTPRequest{.url = std::string(BrowserSignIn::signInURL(basisFrom(platform), redirect, state,
                                                                BrowserSignIn::challenge(verifier), "Sakristei+Mac")
                                           .buffer())}));
    ASSERT_EQ(page.status, 200);
    ASSERT_EQ(platform.signIns().size(), 1u);
    EXPECT_EQ(platform.signIns()[0].geraetename, "Sakristei+Mac");
    // 20 is the length of the searched text, so start is the first character of the address and
    // the next quote ends it.
    const auto start = page.body.find("id=\"anmelden\" href=\"") + 20;
    std::string target = page.body.substr(start, page.body.find('"', start) - start);
    // The address stands in an HTML attribute with its ampersands escaped; unless they are
    // restored, state and code would not be read as separate parameters.
    for (auto at = target.find("&amp;"); at != std::string::npos; at = target.find("&amp;")) target.replace(at, 5, "&");

    HTTPClient browser;
    // The receiver holds back its answer until finish is called further down, so this request has
    // to run beside the test. Waiting for it here would block for good.
    auto callback =
        std::async(std::launch::async, [&] { return test::runAwaitable(browser.fetch(HTTPRequest{.url = target})); });
    ASSERT_EQ(wait.wait_for(10s), std::future_status::ready);
    const auto result = wait.get();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->art, BrowserSignIn::Callback::Kind::code);

    // Exchanges the code for a token with a given verifier. State and redirect are the ones the
    // sign-in page was opened with.
    auto tauschen = [&](const std::string& v) {
        HTTPRequest r{.method = "POST", .url = platform.url("/api/v1/auth/app/token")};
        r.headers.add("Content-Type", "application/json");
        r.body = platform::write(
            JSON{{"code", result->text}, {"code_verifier", v}, {"state", state}, {"redirect", redirect}});
        return test::runAwaitable(client.fetch(r));
    };
    // A wrong verifier is refused but does not use up the code, as the exchange with the right one
    // still succeeds afterwards.
    auto wrong = tauschen(BrowserSignIn::randomness());
    EXPECT_EQ(wrong.status, 400);
    const JSON error = JSON::parse(wrong.body)["fehler"];
    EXPECT_EQ(BrowserSignIn::failureText(error["code"].get<std::string>(), error["nachricht"].get<std::string>(), 400),
              "Die Anmeldung ist nicht mehr gültig. Bitte noch einmal \u201eIm Browser anmelden\u201c klicken.");
    auto richtig = tauschen(verifier);
    ASSERT_EQ(richtig.status, 200);
    EXPECT_EQ(JSON::parse(richtig.body)["zugang"], platform.issuedAccesses().at(0));
    EXPECT_EQ(tauschen(verifier).status, 400) << "a code is exchanged once";

    // Now that the exchange is done, the waiting browser request gets its answer: a redirect to
    // the platform's closing page.
    asio::co_spawn(io, receiver->finish(std::string(BrowserSignIn::doneURL(basisFrom(platform), true).buffer())),
                   asio::use_future)
        .get();
    auto response = callback.get();
    EXPECT_EQ(response.status, 303);
    EXPECT_EQ(response.headers.get("location"), platform.url("/konto/app-anmelden/fertig"));
    receiver->stopListening();
    // The runner thread can be joined once the receiver has stopped and the guard is gone; before
    // that run() would not return.
    work.reset();
    runner.join();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
