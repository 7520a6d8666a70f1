// The application's side of the browser sign-in for tests/e2e/browser-login.mjs: the fake
// platform (plain http, which chromium takes without a certificate) and the loopback receiver.
// Prints {"url": sign-in address} and waits for the browser's callback; then exchanges the code
// with the verifier, sends the browser on to the finish page and prints how it ended:
// {"rueckruf": "code"|"fehler", "text": the failure text, "getauscht": whether the platform took
// the verifier}. The token itself is never printed.

#include <iostream>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/platform_client/SignInReceiver.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakePlatform.hpp"
#include "support/RunAwaitable.hpp"

int main()
{
    using namespace kelvane;
    namespace asio = boost::asio;
    test::FakePlatform platform({.tls = false});
    const boost::urls::url basis(platform.url("/"));
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });

    const std::string verifier = BrowserSignIn::randomness();
    const std::string state = BrowserSignIn::randomness();
    auto receiver = SignInReceiver::launch(io.get_executor(), state);
    const std::string redirect = BrowserSignIn::redirect(receiver->port());
    auto url = BrowserSignIn::signInURL(basis, redirect, state, BrowserSignIn::challenge(verifier), "Sakristei-Mac+1");
    std::cout << JSON{{"url", url.buffer()}}.dump() << std::endl;

    auto callback = asio::co_spawn(io, receiver->wait(std::chrono::seconds(60)), asio::use_future).get();
    JSON out = {
        {"rueckruf", callback ? (callback->art == BrowserSignIn::Callback::Kind::code ? "code" : "fehler") : "keiner"},
        {"text", callback && callback->art == BrowserSignIn::Callback::Kind::failure ? callback->text : ""},
        {"getauscht", false}};
    bool ok = false;
    if (callback && callback->art == BrowserSignIn::Callback::Kind::code) {
        HTTPClient client;
        HTTPRequest r{.method = "POST",
                      .url = std::string(BrowserSignIn::append(basis, "api/v1/auth/app/token").buffer())};
        r.headers.add("Content-Type", "application/json");
        r.body = platform::write(
            JSON{{"code", callback->text}, {"code_verifier", verifier}, {"state", state}, {"redirect", redirect}});
        auto answer = test::runAwaitable(client.fetch(r));
        ok = answer.status == 200 && platform.issuedAccesses().size() == 1;
        out["getauscht"] = ok;
    }
    if (callback)
        asio::co_spawn(io, receiver->finish(std::string(BrowserSignIn::doneURL(basis, ok).buffer())), asio::use_future)
            .get();
    std::cout << out.dump() << std::endl;
    // The browser reads the finish page before the platform goes away.
    std::string line;
    std::getline(std::cin, line);
    receiver->stopListening();
    work.reset();
    runner.join();
    return 0;
}
