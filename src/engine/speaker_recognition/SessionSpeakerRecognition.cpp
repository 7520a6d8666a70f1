// The embedding model here (the log-mel stand-in) has no gender directions, so the gender is
// always decided from the pitch, as it is when no model is ready.
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"

#include <pthread.h>

#include <cmath>
#include <exception>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/records/AudioChunk.hpp"
#include "core/records/SpeakerStatus.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/PitchEstimator.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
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
    static auto* pool = [] {
        auto* made = new asio::thread_pool(1);
        // Named for per-thread CPU readings (top -H, bench/cost).
        asio::post(*made, [] { pthread_setname_np(pthread_self(), "kl-speaker"); });
        return made;
    }();
    return *pool;
}

// Two decimals for the status: 0.8765 becomes about 0.88. The decider gets the unrounded scores.
double scoreRounded(float score) { return static_cast<double>(std::round(score * 100.0f) / 100.0f); }

// A card's id and embedding as handed to the pool thread, so the job there never reaches into the
// card store.
struct CheckCard {
    std::string id;
    std::vector<float> embedding;
};

} // namespace

SessionSpeakerRecognition::SessionSpeakerRecognition(Host& host, StrandPost post)
    : host_(host), post_(std::move(post)), runtime_(std::make_unique<SpeakerRuntime>())
{
}

// Defined here, where SpeakerRuntime is a complete type, as deleting the owned runtime requires.
SessionSpeakerRecognition::~SessionSpeakerRecognition() = default;

void SessionSpeakerRecognition::reset()
{
    auto& r = *runtime_;
    r.decider.reset();
    r.gender.reset();
    r.genderH.reset();
    r.pauses.reset();
    r.ring.clear();
    r.sinceCheck = 0;
    r.scores.clear();
    r.lastContext.reset();
    // A check still in flight carries the old generation, so apply() drops its result. The busy
    // flag is left as it is: that check clears it when it comes back.
    ++r.generation;
    host_.speakerMayHaveChanged("Sitzungsstart");
    if (host_.settings().speakerDetection && !host_.cards()->enrolled().empty()) loadModel();
}

// Moves the model from idle or failed to loading; modelLoaded() ends it as ready or failed. While
// loading or ready a call does nothing, so callers need not test first. After a failure the next
// check that gets this far in feed() tries again.
void SessionSpeakerRecognition::loadModel()
{
    auto& r = *runtime_;
    if (r.model != "idle" && r.model != "failed") return;
    r.model = "loading";
    std::weak_ptr<SessionSpeakerRecognition> weak = weak_from_this();
    // The job keeps the embedder alive but holds this object only weakly. It leaves the runtime
    // alone and sends its outcome back through the poster, where an object gone by then is simply
    // skipped.
    asio::post(speakerCheckPool(), [weak, post = post_, embedder = host_.embedder()] {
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
        post([weak, ready, error] {
            if (auto self = weak.lock()) self->modelLoaded(ready, error);
        });
    });
}

void SessionSpeakerRecognition::modelLoaded(bool ready, std::optional<std::string> error)
{
    auto& r = *runtime_;
    if (ready) {
        r.model = "ready";
        host_.note(LogLevel::info, "Sprechererkennung bereit");
    } else {
        r.model = "failed";
        host_.note(LogLevel::warning,
                   error && !error->empty() ? *error : std::string("Erkennungsmodell nicht geladen"));
    }
}

// Collects audio resampled to 16 kHz and, once the ring is full and checkInterval samples have
// come since the last attempt, sends a copy of the window to the pool. One check is under way at a
// time; its result returns through apply().
void SessionSpeakerRecognition::feed(const AudioChunk& chunk)
{
    if (host_.enrolling()) return;
    auto& r = *runtime_;
    SpeakerResampler::to16k(chunk.samples, chunk.sampleRate, r.scratch);
    if (r.scratch.empty()) return;
    r.pauses.feed(r.scratch, chunk.time, SpeakerRuntime::sampleRate);
    r.ring.append(r.scratch);
    // Counted during a running check too, so one that falls due meanwhile starts with the first
    // chunk after apply() has cleared the busy flag.
    r.sinceCheck += static_cast<std::int64_t>(r.scratch.size());
    if (!r.ring.full() || r.sinceCheck < SpeakerRuntime::checkInterval || r.busy) return;
    // Set back before the loudness and sound tests: a quiet or sung stretch then waits a full
    // interval for the next try instead of being tested again with every chunk.
    r.sinceCheck = 0;
    if (r.ring.rms() < SpeakerRuntime::loudnessFloor) return;
    const auto& s = host_.settings();
    if (s.soundGate) {
        const std::string heard = host_.soundClass();
        // An empty class means nothing is classified yet, which does not hold the check back.
        if (!heard.empty() && heard != "speech" && heard != "speechmusic") return;
    }
    r.busy = true;
    std::vector<CheckCard> cards;
    // Without detection or outside the auto mode the list stays empty: the check then yields no
    // scores, but still a pitch for the gender.
    if (s.speakerDetection && host_.speakerMode() == "auto")
        for (auto& card : host_.cards()->enrolled()) cards.push_back({std::move(card.id), std::move(*card.embedding)});
    if (r.model != "ready") loadModel();
    // Read before the job is queued. A check that has just asked for the model goes by pitch
    // alone, even though the load runs ahead of it on the same thread.
    const bool ready = r.model == "ready";

    SpeakerCheck check;
    check.generation = r.generation;
    check.lastPause = r.pauses.lastPauseTime();
    // The time the window ends, not where it starts: a chunk at 12.0 lasting 0.5 gives 12.5.
    check.time = chunk.time + chunk.duration();
    std::weak_ptr<SessionSpeakerRecognition> weak = weak_from_this();
    auto job = [weak, post = post_, embedder = host_.embedder(), ready, window = r.ring.window(),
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
        post([weak, check = std::move(check)]() mutable {
            if (auto self = weak.lock()) self->apply(std::move(check));
        });
    };
    asio::post(speakerCheckPool(), std::move(job));
}

void SessionSpeakerRecognition::apply(SpeakerCheck check)
{
    auto& r = *runtime_;
    // Cleared before the generation is compared: an outdated result must release the flag too, or
    // feed() would never start another check.
    r.busy = false;
    if (check.generation != r.generation) return;
    const auto before = r.heardGender();
    if (check.pitch) r.gender.feed(*check.pitch);
    // The host is told only when the gender or the speaker comes out different, not after every
    // check.
    const bool genderChanged = r.heardGender() != before;
    bool speakerChanged = false;
    if (check.embedded && host_.speakerMode() == "auto" && !check.scores.empty()) {
        // A card deleted while the check ran gets no vote: the decider must not name it.
        const auto store = host_.cards();
        std::erase_if(check.scores, [&](const auto& entry) { return !store->profile(entry.first); });
        r.scores.clear();
        for (const auto& [id, score] : check.scores) r.scores[id] = scoreRounded(score);
        speakerChanged = r.decider.feed(check.scores, check.time, check.lastPause);
    }
    if (speakerChanged || genderChanged) host_.speakerMayHaveChanged("erkannt");
}

// Clears the id from the decider and from the scores shown. A check in flight may still bring a
// score for it; apply() strikes that out once the card is gone from the store.
void SessionSpeakerRecognition::forget(const std::string& id)
{
    auto& r = *runtime_;
    r.decider.forget(id);
    r.scores.erase(id);
}

// Gives nothing when there are no cards at all. Cards not yet enrolled are listed as well, marked
// as such.
std::optional<SpeakerStatus> SessionSpeakerRecognition::status()
{
    const auto cards = host_.cards()->profiles();
    if (cards.empty()) return std::nullopt;
    SpeakerStatus out;
    out.mode = host_.speakerMode();
    if (const auto card = host_.currentCard()) {
        out.currentID = card->id;
        out.currentName = card->name;
    }
    bool enrolled = false;
    for (const auto& card : cards) {
        enrolled = enrolled || card.isEnrolled();
        out.profiles.push_back({card.id, card.name, card.isEnrolled()});
    }
    // Needs the setting and at least one enrolled card; the mode is reported separately and plays
    // no part here.
    out.detecting = host_.settings().speakerDetection && enrolled;
    out.model = runtime_->model;
    out.scores = runtime_->scores;
    return out;
}

} // namespace kelvane
