// The voice context: whom the voice director speaks as (card, clone, gender, plan, cost
// permission), rebuilt whenever the speaker, the cards or the settings may have changed, and
// the voice timeline that stamps each committed sentence with the speaker who began it, since
// its translations are spoken seconds later, often after a hand-over.

#include <limits>

#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

bool LiveSession::videoSpeakerInCharge() const
{
    const auto& v = settings().videoSpeaker;
    return v.enabled && !v.audioStimmwahl && v.mode != "aus" && !v.ndiSource.empty();
}

kelvane::VoiceState LiveSession::currentVoiceState()
{
    assertOnStrand();
    if (currentSpeakerProfile()) return kelvane::VoiceState::speaker;
    const std::string& mode = speakers_.mode;
    if (mode == "female") return kelvane::VoiceState::female;
    if (mode == "male" || mode == "guest") return kelvane::VoiceState::male;
    // The person the picture shows; nobody yet: a man's voice.
    if (videoSpeakerInCharge()) {
        const auto& person = videoSpeaker().person();
        return person && person->gender == "w" ? kelvane::VoiceState::female : kelvane::VoiceState::male;
    }
    return speakerRecognition().runtime().heardGender() == "female" ? kelvane::VoiceState::female
                                                                    : kelvane::VoiceState::male;
}

void LiveSession::updateVoiceContext(const std::string& reason, std::optional<double> at)
{
    assertOnStrand();
    auto director = voices_.director;
    if (!director) return;
    auto& r = speakerRecognition().runtime();
    const auto card = currentSpeakerProfile();
    const std::string& mode = speakers_.mode;
    VoiceDirector::Context context;
    context.plan = VoicePlan::fromSettings(settings());
    context.state = currentVoiceState();
    if (card) {
        context.speakerName = card->name;
        context.cloneID = card->elevenVoiceID;
        context.speakerGender = card->gender;
    } else if (mode == "female" || mode == "male" || mode == "guest") {
        // Chosen by hand: the gender of the choice, whatever the pitch says.
        context.speakerGender = mode == "female" ? "female" : "male";
    } else if (videoSpeakerInCharge()) {
        const auto& person = videoSpeaker().person();
        context.speakerGender = person && person->gender == "w" ? "female" : "male";
    } else {
        context.speakerGender = r.heardGender().value_or("male");
    }
    context.paidAllowed = paidVoicesAllowed();
    const auto previous = r.lastContext;
    if (previous && *previous == context) return;
    r.lastContext = context;
    director->setContext(context);

    const VoiceDirector::Stamp stamp(context);
    if (!previous || VoiceDirector::Stamp(*previous) != stamp) {
        // Sentences from before the first recorded change keep the voice they had.
        if (r.voiceTimeline.empty() && previous)
            r.voiceTimeline.insert(-std::numeric_limits<double>::infinity(), VoiceDirector::Stamp(*previous));
        r.voiceTimeline.insert(at.value_or(pipeline_.lastChunkAudioEnd), stamp);
    }
    if (!previous || previous->state != context.state || previous->speakerName != context.speakerName)
        note(LogLevel::info, "Stimme: " + speakerStateText(true) + " (" + reason + ")");
    // A speaker the recognition names may get a name cue.
    if (mode == "auto" && !context.speakerName.empty() && (!previous || previous->speakerName != context.speakerName))
        areas_->cues_->voice(context.speakerName);

    // The voice named for each language follows the new speaker and the cost limit.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    tasks_.spawn(
        [](std::weak_ptr<LiveSession> weak) -> Task<void> {
            if (auto self = weak.lock()) co_await self->refreshVoiceDescriptions();
        }(weak),
        "Stimmen nach Sprecher");
}

void LiveSession::stampSpeaker(std::int64_t seq, std::optional<double> at)
{
    assertOnStrand();
    auto director = voices_.director;
    if (!director || !at) return;
    if (auto stamp = speakerRecognition().runtime().voiceTimeline.stampFor(*at))
        director->stamp(seq, std::move(*stamp));
}

void LiveSession::clearVoiceTimeline()
{
    assertOnStrand();
    auto& r = speakerRecognition().runtime();
    r.voiceTimeline.clear();
    // The voice of this moment holds from the beginning of the new clock.
    if (r.lastContext)
        r.voiceTimeline.insert(-std::numeric_limits<double>::infinity(), VoiceDirector::Stamp(*r.lastContext));
}

} // namespace kelvane
