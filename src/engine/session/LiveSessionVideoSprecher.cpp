// The session's side of the speaker recognition from the picture (SessionVideoSprecher.hpp, the
// session's VideoSprecherController): the area's host, the area made with the session, and the
// other areas' calls, each led on to the area in one line.

#include <algorithm>

#include "core/ablauf/AblaufStore.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/video_speaker/SessionVideoSprecher.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

// Supplies the picture-based area with what it needs from the session and holds the session's
// entry points to that area. Requests from the area go through the host, which reads pipeline,
// sentences and voices at the moment of the call. In the other direction, the session's methods at
// the end create the area, hand it out, query its status and shut it down. Creation has to come
// before access or status.
class LiveSession::VideoSprecherHost final : public LiveSessionHost<SessionVideoSprecher::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    bool live() const override { return session_.service_.live; }

    double audioTime(double wall) const override
    {
        const auto& pipeline = session_.pipeline_;
        // A wall time after the last chunk runs ahead of the audio, an earlier one goes back: at
        // speed 1, a chunk ending at 30 and a wall time 4 seconds before its arrival give 26. The
        // result never drops below 0.
        if (pipeline.lastChunkWall > 0)
            return std::max(0.0, pipeline.lastChunkAudioEnd +
                                     (wall - pipeline.lastChunkWall) * std::max(session_.config_.replaySpeed, 0.01));
        return pipeline.lastChunkAudioEnd;
    }

    void updateVoiceContext(const std::string& reason, std::optional<double> at) override
    {
        session_.updateVoiceContext(reason, at);
    }

    std::optional<std::string> heardGender() override { return session_.speakerRuntime().heardGender(); }

    // Works in two passes over the same sentences: the first finds the one to report, the second
    // renews voice stamps from that point on.
    Uebergabe handOverSentences(double uebergabe, double tolerance) override
    {
        const auto& sentences = session_.commit_.sentences;
        Uebergabe out;
        for (const auto& sentence : sentences)
            if (uebergabe <= sentence.end.value_or(0) + tolerance) {
                out.satz = sentence.seq;
                break;
            }
        auto director = session_.voices_.director;
        if (director) {
            const auto& timeline = session_.speakerRuntime().voiceTimeline;
            for (const auto& sentence : sentences) {
                if (!sentence.end || uebergabe > *sentence.end + tolerance) continue;
                // The stamp is looked up at the sentence's end; where the timeline has none, the
                // director keeps what it had.
                if (auto stamp = timeline.stampFor(*sentence.end)) director->stamp(sentence.seq, std::move(*stamp));
            }
        }
        // False in a single case: satz is set, a director exists and it has already started that
        // sentence.
        out.rechtzeitig = !out.satz || !director || !director->hasStarted(*out.satz);
        return out;
    }

    void bookUsage(const TokenUsage& usage, double usd) override
    {
        session_.tokenStore()->record(usage, session_.now(), usd);
    }

    SpeakerProfileStore& speakerStore() override { return *session_.speakerStore(); }

    const Ablauf& ablauf() override { return session_.ablaufStore().ablauf(); }
};

namespace {

// The host and the area in one allocation: the area refers to the host beside it.
template <class Host> struct VideoSprecherMade {
    template <class... Args> VideoSprecherMade(LiveSession& session, Args&&... args)
        : host(session), area(host, std::forward<Args>(args)...)
    {
    }
    // Initialised before the area, which receives a reference to it, and destroyed after it;
    // swapping the two members would break that.
    Host host;
    SessionVideoSprecher area;
};

} // namespace

void LiveSession::makeVideoSprecher()
{
    // The empty second field is the picture callback, filled in below only when a frame provider
    // is configured.
    SessionVideoSprecher::Config config{
        config_.videoSprecherClient, {}, config_.videoSprecherBaseURL, config_.videoSprecherKey};
    if (auto provider = config_.videoFrameProvider)
        config.pictures = [provider]() -> std::optional<SessionVideoSprecher::Picture> {
            auto provided = provider();
            // A provider without a frame is passed on as no picture, not as an empty one.
            if (!provided) return std::nullopt;
            return SessionVideoSprecher::Picture{std::move(provided->image), provided->wall};
        };
    // The area gets only a weak handle to the session, so it does not keep the session alive. The
    // session must already be owned by a shared_ptr here, or that handle is empty.
    auto made = std::make_shared<VideoSprecherMade<VideoSprecherHost>>(
        *this, std::move(config), tasks_, strand_.get_inner_executor(), std::weak_ptr<const void>(weak_from_this()));
    // The aliasing constructor exposes just the area while its reference count covers the host as
    // well.
    videoSprecher_ = std::shared_ptr<SessionVideoSprecher>(made, &made->area);
}

SessionVideoSprecher& LiveSession::videoSprecher() { return *videoSprecher_; }

VideoSprecherStatus LiveSession::videoSprecherStatus() { return videoSprecher().status(); }
void LiveSession::shutdownVideoSprecher()
{
    // Unlike the accessor, this tolerates an area that was never made, so shutdown may be called
    // before makeVideoSprecher.
    if (videoSprecher_) videoSprecher_->shutdown();
}
} // namespace kelvane
