// The session's side of the sound gate (SessionSoundGate): its seam, the gate made on first use,
// and the feed that also commits what the gate awaited.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include "engine/cues/SessionCues.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The sound classifiers' own thread, one for the process: each session's classifier works there
// on a strand of its own, beside the recognizer's thread instead of on the engine strand.
// Named, so that a look at the threads (top -H) shows what the gate costs.
// It runs ten nice steps below the thread that made it: on a core that other work keeps busy the
// recognizer comes first; the classifier needs a few thousandths of a core, which even a tenth
// of another thread's share covers.
asio::thread_pool& soundAnalysisPool()
{
    static auto* pool = [] {
        auto* made = new asio::thread_pool(1);
        asio::post(*made, [] {
            pthread_setname_np(pthread_self(), soundAnalysisThread);
            // Only this thread: on Linux a thread id names the thread alone. Failing, it keeps
            // the nice value it was made with.
            const auto self = static_cast<id_t>(gettid());
            errno = 0;
            const int base = getpriority(PRIO_PROCESS, self);
            if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(base + soundAnalysisNice, 19));
        });
        return made;
    }();
    return *pool;
}

} // namespace

class LiveSession::Areas::SoundGateHost final : public LiveSessionHost<SessionSoundGate::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    bool live() const override { return session_.service_.live; }
    bool translating() const override { return session_.translating(); }
    void showVisitorScene(Scene scene) override
    {
        session_.service_.visitorScene = scene;
        session_.emit(PipelineEvent::Scene{scene, true});
    }
    void soundHeard(const SoundGateWindow& window) override
    {
        session_.areas_->cues_->sound(window);
        commitAwaited();
    }
    // Sentences held for the classifier are decided once it has heard them or fell behind.
    void commitAwaited()
    {
        auto& gate = session_.soundGate();
        auto& awaiting = gate.awaiting();
        if (awaiting.empty()) return;
        if (!session_.translating()) {
            awaiting.clear();
            return;
        }
        if (gate.awaitsWindows(awaiting.front().start, awaiting.front().end)) return;
        asio::co_spawn(session_.strand_, session_.commit({}), asio::detached);
    }
};

SessionSoundGate& LiveSession::soundGate()
{
    if (!areas_->soundGate_) {
        assertOnStrand();
        areas_->soundGateHost_ = std::make_shared<Areas::SoundGateHost>(*this);
        // The windows come from the classifier's thread; the session is held only on the strand.
        auto post = [weak = weak_from_this(), strand = strand_](std::function<void()> step) {
            asio::post(strand, [weak, step = std::move(step)] {
                if (auto self = weak.lock()) step();
            });
        };
        // A classifier the configuration brings (a test's) is fed on the strand, where its maker
        // looks at it.
        SessionSoundGate::AnalysisPost analyze;
        if (!config_.soundClassifier)
            analyze = [strand = asio::make_strand(soundAnalysisPool().get_executor())](std::function<void()> step) {
                asio::post(strand, std::move(step));
            };
        areas_->soundGate_ = std::make_shared<SessionSoundGate>(*areas_->soundGateHost_, std::move(post),
                                                                config_.soundClassifier, std::move(analyze));
    }
    return *areas_->soundGate_;
}

void LiveSession::feedSoundGate(const AudioChunk& chunk)
{
    soundGate().feed(chunk);
    areas_->soundGateHost_->commitAwaited();
}

} // namespace kelvane
