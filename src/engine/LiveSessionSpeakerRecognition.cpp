// Who speaks now, from the sermon audio: every input chunk goes into a 3 s window at 16 kHz, and
// about once per second of new audio one check compares the window's voice with the enrolled
// cards and measures its pitch. The check runs on a thread of its own, never on the strand, and
// only one at a time; its result comes back to the strand, where the deciders turn it into the
// current card and gender and, on a change, into the voice context (LiveSessionVoiceContext.cpp).
//
// The embedding model here (the log-mel stand-in) has no gender directions, so the gender is
// always decided from the pitch, as it is when no model is ready.

#include <cmath>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/speakers/PitchEstimator.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "engine/LiveSession.hpp"
#include "engine/SpeakerRuntime.hpp"
#include "speakers/SpeakerEmbedder.hpp"
#include "speakers/SpeakerMath.hpp"
#include "speakers/SpeakerResampler.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// One thread: checks and model loads run one after another, in the order they were asked for.
// Never destroyed, since a check may still run while the process winds down.
asio::thread_pool& speakerCheckPool()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

double scoreRounded(float score) { return static_cast<double>(std::round(score * 100.0f) / 100.0f); }

struct CheckCard {
    std::string id;
    std::vector<float> embedding;
};

} // namespace

SpeakerRuntime& LiveSession::speakerRuntime()
{
    auto& runtime = speakers_.recognition;
    if (!runtime) runtime = std::make_shared<SpeakerRuntime>();
    return *runtime;
}

bool LiveSession::videoSprecherInCharge() const
{
    const auto& v = settings().videoSprecher;
    return v.enabled && !v.tonStimmwahl && v.modus != "aus" && !v.ndiSource.empty();
}

void LiveSession::resetSpeakerState()
{
    assertOnStrand();
    auto& r = speakerRuntime();
    r.decider.reset();
    r.gender.reset();
    r.genderH.reset();
    r.pauses.reset();
    r.ring.clear();
    r.sinceCheck = 0;
    r.scores.clear();
    r.lastContext.reset();
    ++r.generation;
    updateVoiceContext("Sitzungsstart");
    if (settings().speakerDetection && !speakerStore()->enrolled().empty()) loadSpeakerModel();
}

void LiveSession::loadSpeakerModel()
{
    assertOnStrand();
    auto& r = speakerRuntime();
    if (r.model != "idle" && r.model != "failed") return;
    r.model = "loading";
    std::weak_ptr<LiveSession> weak = weak_from_this();
    asio::post(speakerCheckPool(), [weak, back = strandReturn_, embedder = speakerEmbedder()] {
        bool ready = true;
        std::optional<std::string> error;
        try {
            embedder->startLoading();
            embedder->ensureReady();
        } catch (const std::exception& e) {
            ready = false;
            error = e.what();
        }
        if (!error) error = embedder->lastError();
        back->post(weak, [ready, error](LiveSession& session) { session.speakerModelLoaded(ready, error); });
    });
}

void LiveSession::speakerModelLoaded(bool ready, std::optional<std::string> error)
{
    assertOnStrand();
    auto& r = speakerRuntime();
    if (ready) {
        r.model = "ready";
        note(LogLevel::info, "Sprechererkennung bereit");
    } else {
        r.model = "failed";
        note(LogLevel::warning, error && !error->empty() ? *error : std::string("Erkennungsmodell nicht geladen"));
    }
}

void LiveSession::feedSpeakerAudio(const AudioChunk& chunk)
{
    assertOnStrand();
    // The enrolment records this very input; nothing else listens meanwhile.
    if (speakers_.enrolling) return;
    auto& r = speakerRuntime();
    SpeakerResampler::to16k(chunk.samples, chunk.sampleRate, r.scratch);
    if (r.scratch.empty()) return;
    r.pauses.feed(r.scratch, chunk.time, SpeakerRuntime::sampleRate);
    r.ring.append(r.scratch);
    r.sinceCheck += static_cast<std::int64_t>(r.scratch.size());
    if (!r.ring.full() || r.sinceCheck < SpeakerRuntime::checkInterval || r.busy) return;
    r.sinceCheck = 0;
    if (r.ring.rms() < SpeakerRuntime::loudnessFloor) return;
    const auto& s = settings();
    if (s.soundGate) {
        const std::string heard = soundClass();
        if (!heard.empty() && heard != "speech" && heard != "speechmusic") return;
    }
    r.busy = true;
    std::vector<CheckCard> cards;
    if (s.speakerDetection && speakers_.mode == "auto")
        for (auto& card : speakerStore()->enrolled()) cards.push_back({std::move(card.id), std::move(*card.embedding)});
    if (r.model != "ready") loadSpeakerModel();
    const bool ready = r.model == "ready";

    SpeakerCheck check;
    check.generation = r.generation;
    check.lastPause = r.pauses.lastPauseTime();
    check.time = chunk.time + chunk.duration();
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto job = [weak, back = strandReturn_, embedder = speakerEmbedder(), ready, window = r.ring.window(),
                cards = std::move(cards), check = std::move(check)]() mutable {
        std::optional<std::vector<float>> embedding;
        if (ready) {
            try {
                embedding = embedder->embedding(window);
            } catch (const std::exception&) {
                // Falls back to the pitch, as without a model; the gender is still decided.
                embedding.reset();
            }
        }
        if (embedding && !embedding->empty()) {
            check.embedded = true;
            for (const auto& card : cards) check.scores[card.id] = SpeakerMath::cosine(*embedding, card.embedding);
        }
        check.pitch = PitchEstimator::medianF0(window, SpeakerRuntime::sampleRate);
        back->post(weak, [check = std::move(check)](LiveSession& session) mutable {
            session.applySpeakerCheck(std::move(check));
        });
    };
    asio::post(speakerCheckPool(), std::move(job));
}

void LiveSession::applySpeakerCheck(SpeakerCheck check)
{
    assertOnStrand();
    auto& r = speakerRuntime();
    r.busy = false;
    if (check.generation != r.generation) return;
    const auto before = r.heardGender();
    if (check.pitch) r.gender.feed(*check.pitch);
    const bool genderChanged = r.heardGender() != before;
    bool speakerChanged = false;
    if (check.embedded && speakers_.mode == "auto" && !check.scores.empty()) {
        // A card deleted while the check ran gets no vote: the decider must not name it.
        const auto& store = speakerStore();
        std::erase_if(check.scores, [&](const auto& entry) { return !store->profile(entry.first); });
        r.scores.clear();
        for (const auto& [id, score] : check.scores) r.scores[id] = scoreRounded(score);
        speakerChanged = r.decider.feed(check.scores, check.time, check.lastPause);
    }
    if (speakerChanged || genderChanged) updateVoiceContext("erkannt");
}

void LiveSession::forgetSpeakerCard(const std::string& id)
{
    assertOnStrand();
    auto& r = speakerRuntime();
    r.decider.forget(id);
    r.scores.erase(id);
}

kelvane::VoiceState LiveSession::currentVoiceState()
{
    assertOnStrand();
    if (currentSpeakerProfile()) return kelvane::VoiceState::speaker;
    const std::string& mode = speakers_.mode;
    if (mode == "female") return kelvane::VoiceState::female;
    if (mode == "male" || mode == "guest") return kelvane::VoiceState::male;
    // The person the picture shows; nobody yet: a man's voice.
    if (videoSprecherInCharge()) {
        const auto& person = videoPerson();
        return person && person->geschlecht == "w" ? kelvane::VoiceState::female : kelvane::VoiceState::male;
    }
    return speakerRuntime().heardGender() == "female" ? kelvane::VoiceState::female : kelvane::VoiceState::male;
}

std::optional<SpeakerStatus> LiveSession::speakerStatus()
{
    assertOnStrand();
    const auto cards = speakerStore()->profiles();
    if (cards.empty()) return std::nullopt;
    SpeakerStatus out;
    out.mode = speakers_.mode;
    if (const auto card = currentSpeakerProfile()) {
        out.currentID = card->id;
        out.currentName = card->name;
    }
    bool enrolled = false;
    for (const auto& card : cards) {
        enrolled = enrolled || card.isEnrolled();
        out.profiles.push_back({card.id, card.name, card.isEnrolled()});
    }
    out.detecting = settings().speakerDetection && enrolled;
    out.model = speakerRuntime().model;
    out.scores = speakerRuntime().scores;
    return out;
}

} // namespace kelvane
