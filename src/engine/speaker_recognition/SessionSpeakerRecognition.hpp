#pragma once

// Who speaks now, from the sermon audio: every input chunk goes into a 3 s window at 16 kHz,
// and about once per second of new audio one check compares the window's voice with the
// enrolled cards and measures its pitch. The check runs on a thread of its own, never on the
// strand, and only one at a time; its result comes back to the strand, where the deciders turn
// it into the current card and gender. The session builds the voice context from them (the
// host's speakerMayHaveChanged) and keeps the cards; the state is a SpeakerRuntime, which the
// session's other areas read.
//
// Every operation runs on the engine strand. Work on the check thread holds the recognition
// weakly and comes back through the poster the session hands in, which drops it once the
// session has ended.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SpeakerEmbedder;
class SpeakerProfileStore;
struct AudioChunk;
struct SpeakerCheck;
struct SpeakerProfile;
struct SpeakerRuntime;
struct SpeakerStatus;

class SessionSpeakerRecognition : public std::enable_shared_from_this<SessionSpeakerRecognition> {
public:
    // What the recognition needs of the session beyond the shared operations.
    struct Host : SessionHost {
        // An enrolment records this very input; nothing else listens meanwhile.
        virtual bool enrolling() const = 0;
        // Whom the voice follows: "auto" (the recognition), "male", "female" or a card id.
        virtual std::string speakerMode() const = 0;
        // The sound gate's class of the moment ("speech", "singing", …); empty while nothing
        // is classified.
        virtual std::string soundClass() = 0;
        // The speaker cards, and the embedder that compares a voice with them; both guard
        // themselves, so the check thread may use them.
        virtual std::shared_ptr<SpeakerProfileStore> cards() = 0;
        virtual std::shared_ptr<SpeakerEmbedder> embedder() = 0;
        // The card the voice follows now, recognised or chosen.
        virtual std::optional<SpeakerProfile> currentCard() = 0;
        // The speaker or the heard gender may have changed; `reason` goes into the log.
        virtual void speakerMayHaveChanged(const std::string& reason) = 0;
    };

    // Runs a step on the strand, from the check thread; drops it once the session has ended.
    using StrandPost = std::function<void(std::function<void()>)>;

    SessionSpeakerRecognition(Host& host, StrandPost post);
    ~SessionSpeakerRecognition();
    SessionSpeakerRecognition(const SessionSpeakerRecognition&) = delete;
    SessionSpeakerRecognition& operator=(const SessionSpeakerRecognition&) = delete;

    SpeakerRuntime& runtime() { return *runtime_; }
    // A new service: decisions, pauses, window and scores; the model and the timeline stay.
    void reset();
    // Loads the embedding model on the check thread, unless it is loaded or loading.
    void loadModel();
    void modelLoaded(bool ready, std::optional<std::string> error);
    // Every input chunk, in session time.
    void feed(const AudioChunk& chunk);
    // The result of one check, on the strand.
    void apply(SpeakerCheck check);
    // None without cards.
    std::optional<SpeakerStatus> status();
    // A card deleted: no decision or score names it any more.
    void forget(const std::string& id);

private:
    Host& host_;
    const StrandPost post_;
    const std::unique_ptr<SpeakerRuntime> runtime_;
};

} // namespace kelvane
