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

std::vector<std::string> signedHeads(const KelvaneCoupling::Key& schluessel, std::string_view method,
                                     std::string_view pfad, std::string_view body, std::string_view app,
                                     std::string device, double offset)
{
    std::vector<std::string> out;
    for (const auto& [name, value] : KelvaneCoupling::headerLines(
             schluessel, method, pfad, body, app, device, fakeSiblingNow() + offset, KelvaneCoupling::newNonce()))
        out.push_back(name + ": " + value);
    return out;
}

FakeSibling::FakeSibling(Options options)
    : options_(std::move(options)), key_(*KelvaneCoupling::Key::offPassword(options_.passwort))
{
    server_.setHandler([this](const RecordedRequest& r) {
        FakeResponse answer;
        answer.headers = {{"content-type", "application/json"}};
        answer.delayBeforeHeaders = options_.verzoegerung;
        if (options_.asOlderApp || r.target != std::string(KelvaneCoupling::pruefPath)) {
            answer.status = 404;
            return answer;
        }
        auto lookup = [&r](std::string_view name) -> std::optional<std::string> {
            if (!r.hasHeader(name)) return std::nullopt;
            return r.header(name);
        };
        const auto result =
            checker_.pruefen(key_, r.method, r.target, r.body, lookup, fakeSiblingNow() + options_.clockOffset);
        if (const auto* fehler = std::get_if<KelvaneCoupling::Error>(&result)) {
            answer.status = 401;
            answer.body = JSON{{"error", {{"message", std::string(KelvaneCoupling::text(*fehler))}}}}.dump();
            return answer;
        }
        const auto& sender = std::get<KelvaneCoupling::Sender>(result);
        const std::string app = options_.answerApp.value_or(options_.art);
        answer.body = JSON{{"app", app},
                           {"verfahren", "KL1"},
                           {"version", "1"},
                           {"gekoppelt", true},
                           {"name", options_.device},
                           {"beweis", KelvaneCoupling::proof(key_, sender.nonce, app)}}
                          .dump();
        return answer;
    });
}

KelvaneCoupling::HeaderLines FakeSibling::sign(std::string_view method, std::string_view pfad, std::string_view body,
                                               double jetzt) const
{
    return KelvaneCoupling::headerLines(key_, method, pfad, body, options_.art, options_.device, jetzt,
                                        KelvaneCoupling::newNonce());
}

} // namespace kelvane::test
