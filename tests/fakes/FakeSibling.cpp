/*
 * Answers coupling checks over local HTTP and signs requests, with both directions using the one
 * key derived from the configured password. A request passes the path test, then the signature
 * check, and only then gets a proof built from the nonce it sent. The options bend single steps of
 * this path, so a test can provoke one kind of failure at a time.
 */
#include "fakes/FakeSibling.hpp"

#include <chrono>

#include "core/util/JSON.hpp"

namespace kelvane::test {

namespace {

// Wall-clock seconds with their fraction, not the manual test clock, since signatures are checked
// against real time here.
double fakeSiblingNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

std::vector<std::string> signedHeads(const KelvaneCoupling::Key& couplingKey, std::string_view method,
                                     std::string_view path, std::string_view body, std::string_view app,
                                     std::string device, double offset)
{
    // Each call draws a new nonce, so two calls with equal arguments still give different headers.
    // An offset of -600 signs as if ten minutes ago.
    std::vector<std::string> out;
    for (const auto& [name, value] : KelvaneCoupling::headerLines(
             couplingKey, method, path, body, app, device, fakeSiblingNow() + offset, KelvaneCoupling::newNonce()))
        out.push_back(name + ": " + value);
    return out;
}

// The key is read from options_, which must therefore be declared before key_. The password must
// be one that yields a key, because the result is dereferenced unchecked.
FakeSibling::FakeSibling(Options options)
    : options_(std::move(options)), key_(*KelvaneCoupling::Key::offPassword(options_.password))
{
    // The handler keeps this, so the object must stay at its address while the server runs.
    // server_ is declared last and so destroyed first, before the members the handler uses.
    server_.setHandler([this](const RecordedRequest& r) {
        FakeResponse answer;
        answer.headers = {{"content-type", "application/json"}};
        answer.delayBeforeHeaders = options_.delay;
        // Decided before any signature is looked at, so even a correctly signed request gets the
        // 404; the configured delay applies to it as well.
        if (options_.asOlderApp || r.target != std::string(KelvaneCoupling::pruefPath)) {
            answer.status = 404;
            return answer;
        }
        // Keeps an absent header apart from one that is present but empty.
        auto lookup = [&r](std::string_view name) -> std::optional<std::string> {
            if (!r.hasHeader(name)) return std::nullopt;
            return r.header(name);
        };
        const auto result =
            checker_.check(key_, r.method, r.target, r.body, lookup, fakeSiblingNow() + options_.clockOffset);
        if (const auto* error = std::get_if<KelvaneCoupling::Error>(&result)) {
            answer.status = 401;
            answer.body = JSON{{"error", {{"message", std::string(KelvaneCoupling::text(*error))}}}}.dump();
            return answer;
        }
        const auto& sender = std::get<KelvaneCoupling::Sender>(result);
        // The same name goes into the body and into the proof, so answerApp changes both together.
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

// Uses the caller's time as given; clockOffset affects only the checking side.
KelvaneCoupling::HeaderLines FakeSibling::sign(std::string_view method, std::string_view path, std::string_view body,
                                               double now) const
{
    return KelvaneCoupling::headerLines(key_, method, path, body, options_.art, options_.device, now,
                                        KelvaneCoupling::newNonce());
}

} // namespace kelvane::test
