// The session's side of the admin pages' audio (SessionAudio, the session's AudioController):
// its seam, with the raw-audio subscribers the lanes feed.
#include <boost/asio/post.hpp>

#include "engine/audio/SessionAudio.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

// Gives the audio area its view of the session and manages the raw-audio subscribers, which the
// session keeps per language under a running id. subscribePCM opens a stream and stores its
// sending end; the entry goes again through dropPCMSubscriber, either from unsubscribePCM or when
// the stream ends. Test clips go to the input monitor, listening and the voice key to the session.
class LiveSession::Areas::AudioHost final : public LiveSessionHost<SessionAudio::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    Task<std::optional<std::string>> elevenLabsKey() override { return session_.elevenLabsKey(); }
    const std::string& elevenLabsBaseURL() const override { return session_.config_.elevenLabsBaseURL; }
    bool voiceable(const std::string& code) const override
    {
        return code != session_.service_.source.rawValue && session_.languages_.laneCapable.contains(code);
    }
    PCMSubscription subscribePCM(const std::string& language) override
    {
        // At most the newest 200 items wait for a slow reader, so one that stops reading cannot
        // make the buffer grow without limit.
        auto [stream, continuation] = PCMStream::makeStream(PCMStream::Buffering::newest(200));
        const std::uint64_t id = session_.nextSubscriberID_++;
        // A listener that goes away takes its entry with it, whoever ends the stream.
        std::weak_ptr<LiveSession> weak = session_.weak_from_this();
        auto strand = session_.strand_;
        // The end of a stream may be noticed off the strand, so the removal is posted there
        // instead of touching the map directly. The handler holds the session weakly: a stream
        // that outlives it neither keeps it alive nor reaches into it.
        continuation.onTermination([weak, strand, language, id](auto) {
            boost::asio::post(strand, [weak, language, id] {
                if (auto self = weak.lock()) self->dropPCMSubscriber(language, id);
            });
        });
        session_.languages_.pcmSubscribers[language].emplace(id, continuation);
        return PCMSubscription{std::to_string(id), std::move(stream)};
    }
    void unsubscribePCM(const std::string& language, std::uint64_t id) override
    {
        // The entry is taken out before its stream is finished. Finishing sets off the termination
        // handler, which posts a second drop for the same id, so dropping an id already gone has
        // to stay harmless.
        if (auto continuation = session_.dropPCMSubscriber(language, id)) continuation->finish();
    }
    Task<Path> recordTestClip(double seconds) override
    {
        return session_.areas_->inputMonitor_->recordTestClip(seconds);
    }
    std::optional<Path> testRecordingURL() const override { return session_.areas_->inputMonitor_->testRecordingURL(); }
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                    std::optional<std::string> source) override
    {
        return session_.setListening(on, volume, std::move(source));
    }
};

void LiveSession::Areas::makeAudio(LiveSession& session)
{
    audioHost_ = std::make_shared<AudioHost>(session);
    audio_ = std::make_shared<SessionAudio>(*audioHost_, session.strand_);
}

} // namespace kelvane
