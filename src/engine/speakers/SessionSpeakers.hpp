#pragma once

// The speaker cards of the session: their overview and edits, the speaker choice, enrolment,
// voice clones, photos and the card exchange. It is the session's SpeakerController in the
// session's role table: each role operation enters the session's strand first. The session
// holds it; it sees the session only through its seam (Host), on the session's strand. The
// cards' store, the clone ledger and the recognition stay the session's: the voice context,
// the director and the recognition read them too.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/SpeakerController.hpp"
#include "core/util/JSONFwd.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SpeakerEmbedder;
class SpeakerProfileStore;
class VoiceCloneLedger;
struct SpeakerProfile;
struct SpeakerRuntime;

class SessionSpeakers : public SpeakerController {
public:
    // What the cards ask of the session beyond the shared operations.
    struct Host : SessionHost {
        // Read on first use; shared with the import's thread.
        virtual const std::shared_ptr<SpeakerProfileStore>& cards() = 0;
        virtual const std::shared_ptr<VoiceCloneLedger>& cloneLedger() = 0;
        virtual const std::shared_ptr<SpeakerEmbedder>& embedder() = 0;
        // The voice recognition's state: its model's state text, its decider and its window.
        virtual SpeakerRuntime& recognition() = 0;
        // Whom the voice follows: "auto", "male", "female" or a card's id.
        virtual std::string& mode() = 0;
        // One enrolment and one clone at a time; the recognition waits while one enrols.
        virtual bool& enrolling() = 0;
        virtual bool& cloning() = 0;
        // The card the voice follows now; none without one.
        virtual std::optional<SpeakerProfile> currentCard() = 0;
        // In a live service the audio reached by now, on the audio clock; none outside one.
        virtual std::optional<double> audioNow() = 0;
        // The voice director's speaker, clone and plan; a change of speaker goes into the voice
        // timeline at `at` (the audio reached so far without).
        virtual void updateVoiceContext(const std::string& reason, std::optional<double> at) = 0;
        // A card deleted: no decision, run or score names it any more.
        virtual void forgetCard(const std::string& id) = 0;
        virtual void loadRecognitionModel() = 0;
        // A test recording of the input, from the running service's or one opened for it.
        virtual Task<std::filesystem::path> recordClip(double seconds) = 0;
        // The cloud-voice key; none when there is none.
        virtual Task<std::optional<std::string>> cloudVoiceKey() = 0;
        // A new cloned voice's name, for the voice director's list.
        virtual void nameClone(const std::string& voiceID, const std::string& name) = 0;
    };

    // What the session's configuration gives the cards.
    struct Setup {
        // The session's strand, where the role operations run.
        boost::asio::any_io_executor executor;
        // The supplied cards' marker lies beside it.
        std::filesystem::path settingsURL;
        std::optional<std::filesystem::path> bundledURL;
        std::string elevenLabsBaseURL;
        // False once the session shuts down: an import on its own thread stops making photos.
        std::shared_ptr<std::atomic<bool>> importsGoOn;
    };

    SessionSpeakers(Host& host, Setup setup);
    SessionSpeakers(const SessionSpeakers&) = delete;
    SessionSpeakers& operator=(const SessionSpeakers&) = delete;

    // The role, from any executor.
    Task<Bytes> speakersJSON() override;
    Task<Bytes> saveSpeaker(Bytes json) override;
    Task<Bytes> deleteSpeaker(std::string id) override;
    Task<Bytes> setSpeakerMode(std::string mode) override;
    Task<Bytes> enrollSpeaker(std::string id, Bytes audio, std::string fileExtension) override;
    Task<Bytes> enrollSpeakerLive(std::string id, double seconds) override;
    Task<Bytes> checkCloneSample(std::string id, Bytes audio, std::string fileExtension, std::optional<double> start,
                                 std::optional<double> end) override;
    Task<Bytes> cloneSpeakerVoice(std::string id, Bytes audio, std::string fileExtension, bool consent, bool enroll,
                                  std::optional<double> start, std::optional<double> end) override;
    Task<Bytes> deleteSpeakerClone(std::string id, std::string voiceID) override;
    // Photos (SessionSpeakerPhoto.cpp).
    Task<Bytes> setSpeakerPhoto(std::string id, Bytes image) override;
    Task<Bytes> deleteSpeakerPhoto(std::string id) override;
    Task<std::optional<Path>> speakerPhotoFile(std::string id) override;
    // The card exchange and the supplied cards (SessionSpeakerCards.cpp).
    Task<Bytes> importSpeakers(Bytes json) override;
    Task<Bytes> speakerCardsJSON() override;

    // On the strand: the supplied cards not yet offered, once each.
    Task<void> installBundledSpeakers();

private:
    // The card `id`; an unknown one is refused as the operator's mistake ("Sprecher unbekannt").
    SpeakerProfile knownCard(const std::string& id) const;
    // The clone keys of one card: "cloneConsentAt", "cloneByApp", "appClones".
    JSON cloneJSON(const SpeakerProfile& card);
    // One card of the speakers document: no embedding, the photo as its address.
    JSON speakerRow(const SpeakerProfile& card);
    std::string speakersDocument();
    // One card of the export: its keys without the file name, its photo as "photoBase64".
    std::optional<JSON> cardExportRow(const SpeakerProfile& card);
    // The small upright JPEG of any picture a card is given; none for an unreadable one.
    static std::optional<std::string> preparedSpeakerPhoto(const std::string& image);
    // Embeds 16 kHz samples (at least 15 s) for the card and stores the embedding.
    Task<void> enrollSamples(SpeakerProfile card, std::vector<float> samples, std::string source);

    Host& host_;
    const Setup setup_;
};

} // namespace kelvane
