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
#include "core/platform_client/AnmeldeEmpfaenger.hpp"
#include "core/platform_client/BrowserAnmeldung.hpp"
#include "core/platform_client/PlattformJSON.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakePlattform.hpp"
#include "support/RunAwaitable.hpp"

int main()
{
    using namespace kelvane;
    namespace asio = boost::asio;
    test::FakePlattform plattform({.tls = false});
    const boost::urls::url basis(plattform.url("/"));
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });

    const std::string verifier = BrowserAnmeldung::zufall();
    const std::string state = BrowserAnmeldung::zufall();
    auto empfaenger = AnmeldeEmpfaenger::starten(io.get_executor(), state);
    const std::string redirect = BrowserAnmeldung::redirect(empfaenger->port());
    auto url =
        BrowserAnmeldung::anmeldeURL(basis, redirect, state, BrowserAnmeldung::challenge(verifier), "Sakristei-Mac+1");
    std::cout << JSON{{"url", url.buffer()}}.dump() << std::endl;

    auto rueckruf = asio::co_spawn(io, empfaenger->warten(std::chrono::seconds(60)), asio::use_future).get();
    JSON out = {{"rueckruf",
                 rueckruf ? (rueckruf->art == BrowserAnmeldung::Rueckruf::Art::code ? "code" : "fehler") : "keiner"},
                {"text", rueckruf && rueckruf->art == BrowserAnmeldung::Rueckruf::Art::fehler ? rueckruf->text : ""},
                {"getauscht", false}};
    bool ok = false;
    if (rueckruf && rueckruf->art == BrowserAnmeldung::Rueckruf::Art::code) {
        HTTPClient client;
        HTTPRequest r{.method = "POST",
                      .url = std::string(BrowserAnmeldung::anhaengen(basis, "api/v1/auth/app/token").buffer())};
        r.headers.add("Content-Type", "application/json");
        r.body = plattform::schreiben(
            JSON{{"code", rueckruf->text}, {"code_verifier", verifier}, {"state", state}, {"redirect", redirect}});
        auto answer = test::runAwaitable(client.fetch(r));
        ok = answer.status == 200 && plattform.ausgegebeneZugaenge().size() == 1;
        out["getauscht"] = ok;
    }
    if (rueckruf)
        asio::co_spawn(io, empfaenger->abschliessen(std::string(BrowserAnmeldung::fertigURL(basis, ok).buffer())),
                       asio::use_future)
            .get();
    std::cout << out.dump() << std::endl;
    // The browser reads the finish page before the platform goes away.
    std::string line;
    std::getline(std::cin, line);
    empfaenger->stoppen();
    work.reset();
    runner.join();
    return 0;
}
