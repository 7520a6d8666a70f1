// The session's side of the live speaker recognition by voice (SessionSpeakerRecognition): its
// seam, and the area made on first use, which the other session files call. The voice context
// the recognition feeds stays the session's (LiveSessionVoiceContext.cpp).

#include "core/records/SpeakerStatus.hpp"
#include "core/speakers/SpeakerProfile.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"

namespace kelvane {

class LiveSession::Areas::SpeakerRecognitionHost final : public LiveSessionHost<SessionSpeakerRecognition::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    bool enrolling() const override { return session_.speakers_.enrolling; }
    std::string speakerMode() const override { return session_.speakers_.mode; }
    std::string soundClass() override { return session_.soundGate().soundClass(); }
    std::shared_ptr<SpeakerProfileStore> cards() override { return session_.speakerStore(); }
    std::shared_ptr<SpeakerEmbedder> embedder() override { return session_.speakerEmbedder(); }
    std::optional<SpeakerProfile> currentCard() override { return session_.currentSpeakerProfile(); }
    void speakerMayHaveChanged(const std::string& reason) override { session_.updateVoiceContext(reason); }
};

SessionSpeakerRecognition& LiveSession::speakerRecognition()
{
    if (!areas_->speakerRecognition_) {
        areas_->speakerRecognitionHost_ = std::make_shared<Areas::SpeakerRecognitionHost>(*this);
        // The check thread must never hold the session: its results come back through the
        // strand return, which the session closes as it ends.
        auto post = [weak = weak_from_this(), back = strandReturn_](std::function<void()> step) {
            back->post(weak, [step = std::move(step)](LiveSession&) { step(); });
        };
        areas_->speakerRecognition_ =
            std::make_shared<SessionSpeakerRecognition>(*areas_->speakerRecognitionHost_, std::move(post));
    }
    return *areas_->speakerRecognition_;
}

} // namespace kelvane
