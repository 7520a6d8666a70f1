#pragma once

// The vendor's online platform on 127.0.0.1 (HTTPS by default, plain HTTP for a browser that
// does not trust the test certificate), speaking the platform's side of the account client:
//
//  - the sender link, WebSocket /ws/mac-sender with "Authorization: Bearer <token>": sends the
//    "bereit" message on connect, answers "ping" with "pong" (and any type with what
//    setAnswer() gives), records every text message and every binary audio block, and sends
//    whatever the test pushes with send();
//  - the visitor link, WebSocket /ws/besucher: "anmelden" with a visitor token gets "hello",
//    "sprache" and "ton" an get the frames of setVisitorsFrame() (PCM or μ-law), "pong"
//    answers the fake's "ping";
//  - REST: GET api/v1/stimmen/sprecher, the account routes below, GET api/v1/live/zeitplan/naechster, POST
//    api/v1/auth/web-anmeldung, POST api/v1/live/besucher/zugang;
//  - the browser sign-in: GET konto/app-anmelden shows a page whose "Anmelden" link goes to the
//    redirect with the state and a one-time code (and "Abbrechen" with error=abgebrochen);
//    POST api/v1/auth/app/token exchanges the code once, only with the verifier whose S256
//    challenge the page was given; GET konto/app-anmelden/fertig says how it ended.
//
//   FakePlatform platform;
//   HTTPClient client({.trustedCaPem = platform.certificatePEM()});
//   ... open platform.url("/ws/mac-sender") with "Bearer " + platform.access() ...
//   platform.send(R"({"type":"status","zustand":"laeuft"})");
//   ASSERT_TRUE(platform.waitOnBlocks(10));
//
// The server runs on its own thread; every method may be called from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/FakeHTTPServer.hpp"

namespace kelvane::test {

class FakePlatform {
public:
    struct Options {
        bool tls = true;
        // The account's app access token the routes and the sender link accept.
        std::string access = "kfa_fake-zugang";
        // The congregation's visitor slug and its optional code ("k").
        std::string slug = "st-petri";
        std::optional<std::string> visitorsCode{};
        // 0 picks a free one.
        std::uint16_t port = 0;
    };

    // One sign-in the page was opened for.
    struct SignIn {
        std::string redirect;
        std::string state;
        std::string challenge;
        std::string method;
        std::string geraetename;
        std::string code;
        bool redeemed = false;
    };

    FakePlatform();
    explicit FakePlatform(Options options);
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    std::uint16_t port() const;
    // "https://127.0.0.1:<port>" (or http) followed by `path`.
    std::string url(std::string_view path = "") const;
    const std::string& certificatePEM() const;
    const std::string& access() const;

    // Sender link. The first message on every new link; {"type":"bereit"} unless set.
    void setReady(std::string message);
    // Text frames sent on a new link right behind the first message, in the same write burst (a
    // faulty platform: invalid UTF-8, an oversized frame, ...).
    void setAfterReady(std::vector<std::string> frames);
    // What a received text message of that "type" is answered with ("ping": {"type":"pong"}).
    void setAnswer(std::string type, std::string message);
    // Sends a text message on every open sender link.
    void send(std::string message);
    // Closes every sender link (the platform went away).
    void senderDisconnect();
    std::size_t senderConnections() const;
    std::vector<std::string> senderMessages() const;
    std::vector<std::string> senderBlocks() const;
    bool waitOnSender(std::size_t connections, std::chrono::milliseconds time = std::chrono::seconds(5)) const;
    bool waitOnMessages(std::size_t integer, std::chrono::milliseconds time = std::chrono::seconds(5)) const;
    bool waitOnBlocks(std::size_t integer, std::chrono::milliseconds time = std::chrono::seconds(5)) const;

    // REST answers (bodies as the platform sends them).
    void setSpeaker(std::string body);
    void setSchedule(std::string body);

    // The account routes: the voice list (GET api/v1/stimmen/auswahl) and the status a voice save
    // (PUT …/auswahl/<sprache>) gets; the glossary context per target language and the term list
    // as status and body; the current listener link (GET api/v1/live/zugang/aktuell; by default
    // the visitor link of the slug, asked again after 60 s).
    void setVoices(std::string body, int saveStatus = 200);
    std::vector<std::pair<std::string, std::string>> voicesChosen() const;
    void setGlossaryContext(std::string language, int status, std::string body);
    void setTerms(int status, std::string body);
    void setListenersLink(int status, std::string body);
    // The next answers of the code exchange, before it exchanges for real.
    void setTokenAnswers(std::vector<std::pair<int, std::string>> answers);
    // The sender link's upgrade is refused with this status (nothing: accepted again).
    void setSenderRefuse(std::optional<int> status);
    // Tokens revoked through POST api/v1/tokens/selbst/widerrufen; they are refused afterwards.
    std::vector<std::string> revokedAccesses() const;

    // Visitor link: the binary frames sent after "ton" an, in order.
    void setVisitorsFrame(std::vector<std::string> frames);
    std::vector<std::string> visitorsMessages() const;
    bool waitOnVisitorsMessages(std::size_t integer, std::chrono::milliseconds time = std::chrono::seconds(5)) const;
    // Frames in the platform's layout.
    static std::string pcmFrame(std::uint32_t rate, const std::vector<std::int16_t>& samples);
    static std::string ulawFrame(std::uint32_t rate, const std::vector<std::uint8_t>& bytes);

    // Browser sign-in.
    std::vector<SignIn> signIns() const;
    // The access tokens handed out by the code exchange.
    std::vector<std::string> issuedAccesses() const;

    // Every HTTP request, WebSocket upgrades included.
    std::vector<RecordedRequest> requests() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace kelvane::test
