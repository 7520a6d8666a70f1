// The session's side of the speaker recognition from the picture (SessionVideoSpeaker.hpp, the
// session's VideoSpeakerController): the area's host and the area made with the session, which
// the other session files call.

#include <algorithm>

#include "core/running_order/RunningOrderStore.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

// Connects speaker recognition from pictures to the session. The area asks this host to convert
// wall time to audio time, to move sentences to a new voice at a handover and to book usage; the
// host answers from live session state. The factory at the end builds host and area together, and
// the accessor hands out the area afterwards.
class LiveSession::Areas::VideoSpeakerHost final : public LiveSessionHost<SessionVideoSpeaker::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    bool live() const override { return session_.service_.live; }

    double audioTime(double wall) const override
    {
        const auto& pipeline = session_.pipeline_;
        // Extrapolates from the last chunk, scaled by replay speed: with a chunk ending at audio
        // 120 that arrived at wall 1000, speed 2 and wall 998.5, the result is 117. The floor of
        // 0.01 keeps the factor positive even for a speed of zero.
        if (pipeline.lastChunkWall > 0)
            return std::max(0.0, pipeline.lastChunkAudioEnd +
                                     (wall - pipeline.lastChunkWall) * std::max(session_.config_.replaySpeed, 0.01));
        // No chunk has set a wall time yet, so there is nothing to measure the distance from.
        return pipeline.lastChunkAudioEnd;
    }

    void updateVoiceContext(const std::string& reason, std::optional<double> at) override
    {
        session_.updateVoiceContext(reason, at);
    }

    std::optional<std::string> heardGender() override { return session_.speakerRecognition().runtime().heardGender(); }

    Handover handOverSentences(double handover, double tolerance) override
    {
        const auto& sentences = session_.commit_.sentences;
        Handover out;
        // Picks the first sentence in stored order that reaches the handover. For handover 42.0
        // and tolerance 0.5, an end of 41.4 is passed over and 41.6 matches. A missing end counts
        // as 0.
        for (const auto& sentence : sentences)
            if (handover <= sentence.end.value_or(0) + tolerance) {
                out.sentence = sentence.seq;
                break;
            }
        auto director = session_.voices_.director;
        if (director) {
            const auto& timeline = session_.speakerRecognition().runtime().voiceTimeline;
            for (const auto& sentence : sentences) {
                // Stamps every finished sentence from the handover on, not just the one reported;
                // a sentence without an end has no time to look up in the timeline.
                if (!sentence.end || handover > *sentence.end + tolerance) continue;
                if (auto stamp = timeline.stampFor(*sentence.end)) director->stamp(sentence.seq, std::move(*stamp));
            }
        }
        // Late only if the director has already started the reported sentence; with no such
        // sentence or no director there is nothing to be late for.
        out.inTime = !out.sentence || !director || !director->hasStarted(*out.sentence);
        return out;
    }

    void bookUsage(const TokenUsage& usage, double usd) override
    {
        session_.tokenStore()->record(usage, session_.now(), usd);
    }

    SpeakerProfileStore& speakerStore() override { return *session_.speakerStore(); }

    const RunningOrder& runningOrder() override { return session_.storedRunningOrder(); }
};

namespace {

// The host and the area in one allocation: the area refers to the host beside it.
template <class Host> struct VideoSpeakerMade {
    template <class... Args> VideoSpeakerMade(LiveSession& session, Args&&... args)
        : host(session), area(host, std::forward<Args>(args)...)
    {
    }
    // Must stay declared before the area: members are built in this order and destroyed in
    // reverse, so the area's reference holds for its whole life.
    Host host;
    SessionVideoSpeaker area;
};

} // namespace

void LiveSession::Areas::makeVideoSpeaker(LiveSession& session)
{
    SessionVideoSpeaker::Config config{
        session.config_.videoSpeakerClient, {}, session.config_.videoSpeakerBaseURL, session.config_.videoSpeakerKey};
    // The picture callback stays empty without a frame provider. The lambda keeps its own copy of
    // the provider.
    if (auto provider = session.config_.videoFrameProvider)
        config.pictures = [provider]() -> std::optional<SessionVideoSpeaker::Picture> {
            auto provided = provider();
            if (!provided) return std::nullopt;
            return SessionVideoSpeaker::Picture{std::move(provided->image), provided->wall};
        };
    // weak_from_this yields an empty pointer until a shared_ptr owns the session, so this cannot
    // run from the session's constructor.
    auto made = std::make_shared<VideoSpeakerMade<VideoSpeakerHost>>(
        session, std::move(config), session.tasks_, session.strand_.get_inner_executor(),
        std::weak_ptr<const void>(session.weak_from_this()));
    // Points at the area but shares ownership of the whole allocation, so the host lives as long
    // as anyone holds the area.
    videoSpeaker_ = std::shared_ptr<SessionVideoSpeaker>(made, &made->area);
}

// Unchecked dereference: valid only after makeVideoSpeaker has run.
SessionVideoSpeaker& LiveSession::videoSpeaker() { return *areas_->videoSpeaker_; }

} // namespace kelvane
