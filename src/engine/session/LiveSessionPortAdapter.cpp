/*
 * Puts calls from outside the session onto the session's own strand, and gives a neutral answer
 * when the session is gone. Most methods wrap their work in a small coroutine lambda, bind the
 * arguments to it and pass it to inSitzungsStrand, which locks the weak pointer and lets
 * enterStrand run the step. The glossary calls and localStart lock the session themselves and
 * await its own tasks. In both forms a shared pointer is held in a coroutine frame, so the session
 * stays alive until the awaited work has ended.
 */
#include "engine/session/LiveSessionPortAdapter.hpp"

#include <boost/asio/use_awaitable.hpp>

#include "core/control/GlossaryController.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Exists because inSitzungsStrand is no coroutine and still has to return an awaitable when there
// is no session. The fallback is taken by value, so it lives in this coroutine's frame until it is
// awaited.
template <class T> asio::awaitable<T> sitzungsErsatz(T fallback) { co_return fallback; }

// Runs `step` with the session on the session's strand; `fallback` without a session. No
// coroutine itself (g++ 12 co_await temporaries, CONTRIBUTING.md).
template <class T, class F>
asio::awaitable<T> inSitzungsStrand(const std::weak_ptr<LiveSession>& weak, const F& step, T fallback)
{
    // The lock is taken when this function is called, not when the step gets its turn on the
    // strand.
    auto session = weak.lock();
    if (!session) return sitzungsErsatz<T>(std::move(fallback));
    // step(session) only creates the awaitable; its body starts once enterStrand runs it. The step
    // gets its own shared pointer, as the local one ends with this return.
    return enterStrand(session->strand(), step(session));
}

} // namespace

LiveSessionPortAdapter::Task<LiveSessionPort::Languages> LiveSessionPortAdapter::languages()
{
    // The lambda is gone before its coroutine runs, as languages() returns at once. It therefore
    // captures nothing and gets the session as a parameter, which the coroutine frame keeps.
    const auto step = [](std::shared_ptr<LiveSession> s) -> Task<Languages> {
        const AppSettings settings = s->settings();
        Languages out{settings.sourceLanguage, {}};
        // The source language is never its own target: with source de and the list de (offered),
        // en (offered), fr (not offered), targets is just en.
        for (const auto& l : settings.languages)
            if (l.offered && l.code != settings.sourceLanguage) out.targets.push_back(l.code);
        co_return out;
    };
    return inSitzungsStrand<Languages>(session_, step, Languages{});
}

LiveSessionPortAdapter::Task<std::vector<GlossaryEntry>> LiveSessionPortAdapter::glossary()
{
    auto session = session_.lock();
    if (!session) co_return std::vector<GlossaryEntry>{};
    co_return co_await session->roles().get<GlossaryController>()->glossary();
}

LiveSessionPortAdapter::Task<void> LiveSessionPortAdapter::setGlossary(std::vector<GlossaryEntry> entries)
{
    auto session = session_.lock();
    if (!session) co_return;
    co_await session->roles().get<GlossaryController>()->setGlossary(std::move(entries));
}

LiveSessionPortAdapter::Task<void> LiveSessionPortAdapter::setInputTap(InputTap tap)
{
    // The bool carries no meaning: inSitzungsStrand needs a value type for its fallback, so steps
    // without a result return true.
    const auto step = [](std::shared_ptr<LiveSession> s, InputTap t) -> Task<bool> {
        // An empty tap has to be passed on as empty. Wrapped in the lambda below it would look
        // like a set tap and be called for each chunk.
        if (!t) {
            s->setInputTap({});
            co_return true;
        }
        s->setInputTap([t = std::move(t)](const AudioChunk& chunk) { t(chunk.samples, chunk.sampleRate); });
        co_return true;
    };
    // inSitzungsStrand calls bound through a const reference, so the tap is copied into the step's
    // frame and not moved out of the capture.
    auto bound = [step, tap = std::move(tap)](std::shared_ptr<LiveSession> s) { return step(std::move(s), tap); };
    (void)co_await inSitzungsStrand<bool>(session_, bound, false);
}

LiveSessionPortAdapter::Task<void> LiveSessionPortAdapter::setInputMeterHold(std::string holder, bool on,
                                                                             bool mayAskPermission)
{
    // Linux asks no permission to open the input (SessionInputMonitor::hold).
    (void)mayAskPermission;
    const auto step = [](std::shared_ptr<LiveSession> s, std::string h, bool o) -> Task<bool> {
        co_await s->inputMonitor().setHold(std::move(h), o);
        co_return true;
    };
    auto bound = [step, holder, on](std::shared_ptr<LiveSession> s) { return step(std::move(s), holder, on); };
    (void)co_await inSitzungsStrand<bool>(session_, bound, false);
}

LiveSessionPortAdapter::Task<void> LiveSessionPortAdapter::setOnlineOutput(bool on)
{
    const auto step = [](std::shared_ptr<LiveSession> s, bool o) -> Task<bool> {
        co_await s->interfaceOutputs().setOnline(o);
        co_return true;
    };
    auto bound = [step, on](std::shared_ptr<LiveSession> s) { return step(std::move(s), on); };
    (void)co_await inSitzungsStrand<bool>(session_, bound, false);
}

LiveSessionPortAdapter::Task<std::vector<std::string>> LiveSessionPortAdapter::onlineOutputLanguages()
{
    const auto step = [](std::shared_ptr<LiveSession> s) -> Task<std::vector<std::string>> {
        co_return s->interfaceOutputs().onlineLanguages();
    };
    return inSitzungsStrand<std::vector<std::string>>(session_, step, {});
}

LiveSessionPortAdapter::Task<void> LiveSessionPortAdapter::onlineAudio(std::string code, std::vector<float> samples,
                                                                       double rate)
{
    const auto step = [](std::shared_ptr<LiveSession> s, std::string c, std::vector<float> t, double r) -> Task<bool> {
        // Runs on the strand with the step's own copy of the samples, so the caller's buffer need
        // not outlive the call.
        s->interfaceOutputs().feedOnline(c, t, r);
        co_return true;
    };
    auto bound = [step, code = std::move(code), samples = std::move(samples), rate](std::shared_ptr<LiveSession> s) {
        return step(std::move(s), code, samples, rate);
    };
    (void)co_await inSitzungsStrand<bool>(session_, bound, false);
}

LiveSessionPortAdapter::Task<void> LiveSessionPortAdapter::localStart()
{
    auto session = session_.lock();
    if (!session) co_return;
    co_await session->start();
}

LiveSessionPortAdapter::Task<bool> LiveSessionPortAdapter::localRunning()
{
    // Reads the live flag on the strand, where the session changes it; without a session the
    // answer is false.
    const auto step = [](std::shared_ptr<LiveSession> s) -> Task<bool> { co_return s->service().live; };
    return inSitzungsStrand<bool>(session_, step, false);
}

} // namespace kelvane
