#include "fakes/FakeSibling.hpp"

#include <chrono>

#include "core/util/JSON.hpp"

namespace kelvane::test {

namespace {

double fakeSiblingNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

std::vector<std::string> signierteKoepfe(const KelvaneKopplung::Schluessel& schluessel, std::string_view methode,
                                         std::string_view pfad, std::string_view body, std::string_view app,
                                         std::string geraet, double versatz)
{
    std::vector<std::string> out;
    for (const auto& [name, value] : KelvaneKopplung::kopfzeilen(
             schluessel, methode, pfad, body, app, geraet, fakeSiblingNow() + versatz, KelvaneKopplung::neueNonce()))
        out.push_back(name + ": " + value);
    return out;
}

FakeSibling::FakeSibling(Options options)
    : options_(std::move(options)), schluessel_(*KelvaneKopplung::Schluessel::ausPasswort(options_.passwort))
{
    server_.setHandler([this](const RecordedRequest& r) {
        FakeResponse answer;
        answer.headers = {{"content-type", "application/json"}};
        answer.delayBeforeHeaders = options_.verzoegerung;
        if (options_.alsAelteresApp || r.target != std::string(KelvaneKopplung::pruefPfad)) {
            answer.status = 404;
            return answer;
        }
        auto lookup = [&r](std::string_view name) -> std::optional<std::string> {
            if (!r.hasHeader(name)) return std::nullopt;
            return r.header(name);
        };
        const auto result =
            pruefer_.pruefen(schluessel_, r.method, r.target, r.body, lookup, fakeSiblingNow() + options_.uhrVersatz);
        if (const auto* fehler = std::get_if<KelvaneKopplung::Fehler>(&result)) {
            answer.status = 401;
            answer.body = JSON{{"error", {{"message", std::string(KelvaneKopplung::text(*fehler))}}}}.dump();
            return answer;
        }
        const auto& sender = std::get<KelvaneKopplung::Absender>(result);
        const std::string app = options_.antwortApp.value_or(options_.art);
        answer.body = JSON{{"app", app},
                           {"verfahren", "KL1"},
                           {"version", "1"},
                           {"gekoppelt", true},
                           {"name", options_.geraet},
                           {"beweis", KelvaneKopplung::beweis(schluessel_, sender.nonce, app)}}
                          .dump();
        return answer;
    });
}

KelvaneKopplung::Kopfzeilen FakeSibling::signieren(std::string_view methode, std::string_view pfad,
                                                   std::string_view body, double jetzt) const
{
    return KelvaneKopplung::kopfzeilen(schluessel_, methode, pfad, body, options_.art, options_.geraet, jetzt,
                                       KelvaneKopplung::neueNonce());
}

} // namespace kelvane::test
