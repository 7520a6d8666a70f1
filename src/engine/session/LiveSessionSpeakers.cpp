// The session's side of the speaker cards (SessionSpeakers, the session's SpeakerController):
// the stores the cards, the voices and the recognition share, whom the voice follows, and the
// cards' seam. Also the cloud account reading that feeds the credit meter.

#include <algorithm>
#include <utility>

#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "core/voice/VoiceCloneLedger.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/speakers/SessionSpeakers.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/voice/VoiceDirector.hpp"
#include "speakers/SpeakerEmbedder.hpp"

namespace kelvane {

namespace fs = std::filesystem;

// Stores.

const std::shared_ptr<SpeakerProfileStore>& LiveSession::speakerStore()
{
    // A reference into `speakers_`, so the assignment below fills the session's own slot. The file
    // is therefore opened, and its troubles logged, only on the call that finds the slot empty.
    auto& store = speakers_.store;
    if (!store) {
        const fs::path file = config_.settingsURL.parent_path() / "speakers.json";
        store = std::make_shared<SpeakerProfileStore>(file);
        // A count here means the file held more cards than the limit, and this case is tested
        // first because such a file may have been kept aside too. Only without a count does a
        // kept-aside file mean an unreadable one.
        if (store->cardsInFile())
            note(LogLevel::warning,
                 "Sprecherkarten: " + std::to_string(*store->cardsInFile()) + " in der Datei, nur die ersten " +
                     std::to_string(SpeakerProfileStore::cardLimit) + " gelesen" +
                     (store->keptAside() ? "; die ganze Datei liegt als " + store->keptAside()->filename().string()
                                         : std::string()));
        else if (store->keptAside())
            note(LogLevel::warning, "Sprecherkarten unlesbar, beiseitegelegt als " +
                                        store->keptAside()->filename().string() + "; es beginnt eine leere Liste");
    }
    return store;
}

// Made on first use beside the settings file, like the card store; the caller gets a reference to
// the session's slot, not a pointer of its own.
const std::shared_ptr<VoiceCloneLedger>& LiveSession::cloneLedger()
{
    auto& ledger = speakers_.ledger;
    if (!ledger) {
        // The callback captures this logger by value instead of `this`, so a failed save reported
        // from shared work does not go through a raw session pointer.
        auto log = postingLog(LogLevel::warning);
        ledger = std::make_shared<VoiceCloneLedger>(
            config_.settingsURL.parent_path() / "eleven-clones.json",
            [log](const std::string& reason) { log("Klon-Liste nicht gespeichert (" + reason + ")"); });
        // A file that was moved aside leaves a usable, empty ledger and is a warning. Something
        // other than a file at that path is an error, since new clones are then refused.
        if (ledger->keptAside())
            note(LogLevel::warning,
                 "Klon-Liste unlesbar, beiseitegelegt als " + ledger->keptAside()->filename().string());
        else if (ledger->notAFile())
            note(LogLevel::error, "Klon-Liste: an Stelle von eleven-clones.json liegt keine Datei; neue Klone "
                                  "werden nicht angelegt, der Ordner bleibt unberührt");
    }
    return ledger;
}

// The status snapshot asks for this meter only while a voice director exists, so a session without
// one does not make it there.
const std::shared_ptr<ElevenCreditMeter>& LiveSession::creditMeter()
{
    auto& meter = speakers_.credits;
    if (!meter)
        meter = std::make_shared<ElevenCreditMeter>(config_.settingsURL.parent_path() / "elevenlabs-credits.json");
    return meter;
}

// The same store class as the translation's token counts, but with a file of its own, so voice
// usage and translation usage stay apart.
const std::shared_ptr<TokenUsageStore>& LiveSession::voiceStore()
{
    auto& store = speakers_.voiceUsage;
    if (!store) store = std::make_shared<TokenUsageStore>(config_.settingsURL.parent_path() / "elevenlabs-usage.json");
    return store;
}

// Both the recognition's host and the cards' host hand out this one object, so enrolment and live
// recognition work with the same embedder.
const std::shared_ptr<SpeakerEmbedder>& LiveSession::speakerEmbedder()
{
    auto& embedder = speakers_.embedder;
    if (!embedder) embedder = std::make_shared<SpeakerEmbedder>();
    return embedder;
}

const std::shared_ptr<PronunciationPreviewCache>& LiveSession::pronunciationPreviews()
{
    auto& cache = speakers_.previews;
    if (!cache) cache = std::make_shared<PronunciationPreviewCache>(60);
    return cache;
}

// Whom the voice follows.

std::optional<SpeakerProfile> LiveSession::currentSpeakerProfile()
{
    // Mode, picture and recognition state are read without a lock; the strand is what keeps them
    // consistent with each other.
    assertOnStrand();
    const std::string& mode = speakers_.mode;
    // These modes name a voice, not a card. They have to be sorted out before the last line, which
    // takes the mode for a card id.
    if (mode == "male" || mode == "female" || mode == "guest") return std::nullopt;
    if (mode == "auto") {
        // While the picture decides, the card is the one of the person at the microphone.
        if (videoSpeakerInCharge()) {
            // A person without a card ends the search here: the result is no card, and the voice
            // recognition is not asked as a second opinion.
            const auto& person = videoSpeaker().person();
            if (person && person->card) return speakerStore()->profile(*person->card);
            return std::nullopt;
        }
        // With detection switched off the decider is not asked, so an id it may still hold from
        // before cannot choose the card.
        if (!settings().speakerDetection) return std::nullopt;
        if (const auto& id = speakerRecognition().runtime().decider.current()) return speakerStore()->profile(*id);
        return std::nullopt;
    }
    // What is left is a card id picked by hand; it is looked up at every call, so changes to the
    // card show at once.
    return speakerStore()->profile(mode);
}

std::string LiveSession::speakerStateText(bool quotedName)
{
    assertOnStrand();
    const std::string& mode = speakers_.mode;
    // Taken from the same decision the voice follows, so the text and the voice cannot name
    // different people.
    const auto card = currentSpeakerProfile();
    const std::string name = card ? (quotedName ? "„" + card->name + "“" : card->name) : std::string();
    if (mode == "auto") {
        if (card) return "✓ Redner erkannt: " + name;
        // As with the card, the picture shuts out the heard voice: while it decides, an unknown
        // gender reads as nobody in the picture, even if a voice was heard. The picture's genders
        // are "w" and "m", the heard ones "female" and "male".
        if (videoSpeakerInCharge()) {
            const auto& person = videoSpeaker().person();
            if (person && person->gender == "w") return "Kein Redner erkannt · Bild: weiblich";
            if (person && person->gender == "m") return "Kein Redner erkannt · Bild: männlich";
            return "Noch niemand im Bild erkannt";
        }
        const auto heard = speakerRecognition().runtime().heardGender();
        if (heard == "female") return "Kein Redner erkannt · weiblich erkannt";
        if (heard == "male") return "Kein Redner erkannt · männlich erkannt";
        return "Noch niemand erkannt";
    }
    if (card) return "Von Hand: " + name;
    return mode == "female" ? "Von Hand: Frauenstimme" : "Von Hand: Männerstimme";
}

// Looks at running lanes only. With lanes for "en" and "fr" and a paid voice chosen for "en"
// alone, the result is {"en"}; without a director it is empty.
std::set<std::string> LiveSession::paidVoiceLanguages()
{
    assertOnStrand();
    std::set<std::string> paid;
    auto director = voices_.director;
    if (!director) return paid;
    for (const auto& [code, lane] : languages_.lanes)
        if (director->choice(code).isPaid()) paid.insert(code);
    return paid;
}

// The cards' seam.

class LiveSession::Areas::SpeakerCardsHost final : public LiveSessionHost<SessionSpeakers::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    const std::shared_ptr<SpeakerProfileStore>& cards() override { return session_.speakerStore(); }
    const std::shared_ptr<VoiceCloneLedger>& cloneLedger() override { return session_.cloneLedger(); }
    const std::shared_ptr<SpeakerEmbedder>& embedder() override { return session_.speakerEmbedder(); }
    SpeakerRuntime& recognition() override { return session_.speakerRecognition().runtime(); }
    // This and the two flags below are handed out as references to the session's state, so what
    // the cards' area writes is at once what `currentSpeakerProfile()` and the recognition's host
    // read.
    std::string& mode() override { return session_.speakers_.mode; }
    bool& enrolling() override { return session_.speakers_.enrolling; }
    bool& cloning() override { return session_.speakers_.cloning; }
    std::optional<SpeakerProfile> currentCard() override { return session_.currentSpeakerProfile(); }
    std::optional<double> audioNow() override
    {
        const auto& pipeline = session_.pipeline_;
        // `lastChunkWall` starts at 0, so a live service that has not had a chunk yet gives no
        // time instead of one counted from zero.
        if (!session_.service_.live || pipeline.lastChunkWall <= 0) return std::nullopt;
        // Carries the last chunk's end forward by the wall time since, scaled by the replay speed.
        // An end of 120 s heard 1.5 s ago gives 121.5 at speed 1 and 126 at speed 4. The floor of
        // 0.01 keeps the time moving forward when the speed is zero or negative.
        return std::max(0.0, pipeline.lastChunkAudioEnd + (session_.now() - pipeline.lastChunkWall) *
                                                              std::max(session_.config_.replaySpeed, 0.01));
    }
    void updateVoiceContext(const std::string& reason, std::optional<double> at) override
    {
        session_.updateVoiceContext(reason, at);
    }
    void forgetCard(const std::string& id) override { session_.speakerRecognition().forget(id); }
    void loadRecognitionModel() override { session_.speakerRecognition().loadModel(); }
    Task<std::filesystem::path> recordClip(double seconds) override
    {
        return session_.areas_->inputMonitor_->recordTestClip(seconds);
    }
    Task<std::optional<std::string>> cloudVoiceKey() override { return session_.elevenLabsKey(); }
    void nameClone(const std::string& voiceID, const std::string& name) override
    {
        // The name goes into the session's map first, then the director gets the whole map.
        // Without a director the map alone keeps it.
        auto& names = session_.speakers_.elevenNames;
        names[voiceID] = name;
        if (auto director = session_.voices_.director) director->setElevenNames(names);
    }
};

void LiveSession::Areas::makeSpeakerCards(LiveSession& session)
{
    // The host comes first because the area is built on a reference to it; the area shares no
    // ownership, so whoever replaces the host must replace the area as well.
    speakerCardsHost_ = std::make_shared<SpeakerCardsHost>(session);
    // Filled by position, so the order must match the fields of `Setup`.
    SessionSpeakers::Setup setup{session.strand_, session.config_.settingsURL, session.config_.bundledSpeakersURL,
                                 session.config_.elevenLabsBaseURL, session.importsGoOn_};
    speakerCards_ = std::make_shared<SessionSpeakers>(*speakerCardsHost_, std::move(setup));
}

} // namespace kelvane
