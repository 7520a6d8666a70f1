/*
 * Forwards the calls of other parts to a live session it holds only weakly. Most calls pack their
 * work as a step that takes the session; imSitzungsStrang locks the pointer and runs the step on
 * the session's strand. The glossary calls and lokalStarten() lock it themselves and await the
 * session's own operation. Once the session is gone, reads answer empty or false and commands end
 * quietly, so the caller cannot tell this from a real empty answer.
 */
#include "engine/session/KontoSitzungAdapter.hpp"

#include <boost/asio/use_awaitable.hpp>

#include "core/util/StrandEntry.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Takes the fallback by value so that it lives in the coroutine frame until somebody awaits it.
template <class T> asio::awaitable<T> sitzungsErsatz(T fallback) { co_return fallback; }

// Runs `step` with the session on the session's strand; `fallback` without a session. No
// coroutine itself (g++ 12 co_await temporaries, CONTRIBUTING.md).
template <class T, class F>
asio::awaitable<T> imSitzungsStrang(const std::weak_ptr<LiveSession>& weak, const F& step, T fallback)
{
    // The step receives this shared pointer as a parameter, so its coroutine frame keeps the
    // session alive until the step ends.
    auto session = weak.lock();
    if (!session) return sitzungsErsatz<T>(std::move(fallback));
    return enterStrand(session->strand(), step(session));
}

} // namespace

KontoSitzungAdapter::Task<KontoSitzung::Sprachen> KontoSitzungAdapter::sprachen()
{
    // Captures nothing: this function returns before the coroutine runs, and captures would die
    // with the lambda, while parameters live in the frame.
    const auto step = [](std::shared_ptr<LiveSession> s) -> Task<Sprachen> {
        const AppSettings settings = s->currentSettings();
        Sprachen out{settings.sourceLanguage, {}};
        // With source "de" and "de", "en" offered but "fr" not, `ziele` becomes {"en"}.
        for (const auto& l : settings.languages)
            if (l.offered && l.code != settings.sourceLanguage) out.ziele.push_back(l.code);
        co_return out;
    };
    return imSitzungsStrang<Sprachen>(session_, step, Sprachen{});
}

KontoSitzungAdapter::Task<std::vector<GlossaryEntry>> KontoSitzungAdapter::glossary()
{
    // Held across the co_await, so the session cannot be destroyed while the operation is
    // suspended.
    auto session = session_.lock();
    if (!session) co_return std::vector<GlossaryEntry>{};
    co_return co_await session->glossary();
}

KontoSitzungAdapter::Task<void> KontoSitzungAdapter::setGlossary(std::vector<GlossaryEntry> entries)
{
    auto session = session_.lock();
    if (!session) co_return;
    co_await session->setGlossary(std::move(entries));
}

KontoSitzungAdapter::Task<void> KontoSitzungAdapter::setInputTap(EingangTap tap)
{
    // The bool only gives imSitzungsStrang a value type to fall back on; the caller discards it.
    const auto step = [](std::shared_ptr<LiveSession> s, EingangTap t) -> Task<bool> {
        // An empty tap clears the session's tap; wrapped like the others it would be a set
        // callback with nothing to call.
        if (!t) {
            s->setInputTap({});
            co_return true;
        }
        s->setInputTap([t = std::move(t)](const AudioChunk& chunk) { t(chunk.samples, chunk.sampleRate); });
        co_return true;
    };
    // Not a coroutine itself: it passes the captured tap on as an argument, which `step` copies
    // into its own frame.
    auto bound = [step, tap = std::move(tap)](std::shared_ptr<LiveSession> s) { return step(std::move(s), tap); };
    (void)co_await imSitzungsStrang<bool>(session_, bound, false);
}

KontoSitzungAdapter::Task<void> KontoSitzungAdapter::setInputMeterHold(std::string holder, bool on,
                                                                       bool mayAskPermission)
{
    const auto step = [](std::shared_ptr<LiveSession> s, std::string h, bool o, bool ask) -> Task<bool> {
        s->setInputMeterHold(h, o, ask);
        co_return true;
    };
    auto bound = [step, holder, on, mayAskPermission](std::shared_ptr<LiveSession> s) {
        return step(std::move(s), holder, on, mayAskPermission);
    };
    (void)co_await imSitzungsStrang<bool>(session_, bound, false);
}

KontoSitzungAdapter::Task<void> KontoSitzungAdapter::setOnlineAusgang(bool on)
{
    // The strand step ends only after the session's own switch has completed, so awaiting this
    // call waits for that too.
    const auto step = [](std::shared_ptr<LiveSession> s, bool o) -> Task<bool> {
        co_await s->setOnlineAusgang(o);
        co_return true;
    };
    auto bound = [step, on](std::shared_ptr<LiveSession> s) { return step(std::move(s), on); };
    (void)co_await imSitzungsStrang<bool>(session_, bound, false);
}

KontoSitzungAdapter::Task<std::vector<std::string>> KontoSitzungAdapter::onlineAusgangSprachen()
{
    const auto step = [](std::shared_ptr<LiveSession> s) -> Task<std::vector<std::string>> {
        co_return s->onlineAusgangSprachen();
    };
    return imSitzungsStrang<std::vector<std::string>>(session_, step, {});
}

KontoSitzungAdapter::Task<void> KontoSitzungAdapter::onlineTon(std::string code, std::vector<float> samples,
                                                               double rate)
{
    const auto step = [](std::shared_ptr<LiveSession> s, std::string c, std::vector<float> t, double r) -> Task<bool> {
        s->onlineTon(c, t, r);
        co_return true;
    };
    // The captures are const inside the lambda, so `code` and `samples` are moved in here but
    // copied once more into the step's parameters.
    auto bound = [step, code = std::move(code), samples = std::move(samples), rate](std::shared_ptr<LiveSession> s) {
        return step(std::move(s), code, samples, rate);
    };
    (void)co_await imSitzungsStrang<bool>(session_, bound, false);
}

KontoSitzungAdapter::Task<void> KontoSitzungAdapter::lokalStarten()
{
    // No strand step needed: start() enters the strand by itself.
    auto session = session_.lock();
    if (!session) co_return;
    co_await session->start();
}

KontoSitzungAdapter::Task<bool> KontoSitzungAdapter::lokalLaeuft()
{
    // `live` is read on the strand, where the session changes its state; a session already gone
    // counts as not running.
    const auto step = [](std::shared_ptr<LiveSession> s) -> Task<bool> { co_return s->service().live; };
    return imSitzungsStrang<bool>(session_, step, false);
}

} // namespace kelvane
