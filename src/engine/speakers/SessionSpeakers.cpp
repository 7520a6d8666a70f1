// The speaker cards: the overview, card edits, the speaker mode, enrolment from an
// uploaded file or from the running input, and the voice clones of a card (sample check,
// clone with consent, deletion of the application's own clones).
//
// Uploaded samples are written to a private folder (mode 0700, a random name) as a file made
// exclusively with mode 0600, and both are removed on every way out. Decoding, checking and
// embedding run on a pool of their own, never on the strand.

#include "engine/speakers/SessionSpeakers.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <stdlib.h>

#include "core/control/ControllerError.hpp"
#include "core/edition/Edition.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/SpeakerDecider.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ClearOnExit.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/ElevenLabsSynthesizer.hpp"
#include "core/voice/ElevenVoiceClone.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "core/voice/VoiceCloneLedger.hpp"
#include "engine/sample_recording/CloneSamplePreparation.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "speakers/SpeakerEmbedder.hpp"
#include "speakers/SpeakerMath.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

const char* const unknownSpeaker = "Sprecher unbekannt";
const char* const alreadyEnrolling = "Es wird gerade schon eingelernt";

// Decoding and checking up to 900 s of audio: two at a time, off the strand. Never destroyed,
// since work may still be under way while the process winds down.
asio::thread_pool& speakerWork()
{
    // Only the pointer is static, so process exit runs no destructor. Destroying the pool would
    // join its two threads and wait for a decode still under way.
    static auto* pool = new asio::thread_pool(2);
    return *pool;
}

// Runs a callable on the pool and hands its result back to the awaiting coroutine, which goes on
// under its own executor. While it waits, the strand is free for other operations, so session
// state read before the co_await may have changed after it. An exception thrown by the callable
// comes out of the co_await.
template <class F> auto offStrand(F f) -> SessionSpeakers::Task<decltype(f())>
{
    using T = decltype(f());
    // The callable goes in as a parameter, not as a capture. A coroutine copies its parameters
    // into its frame, while captures stay in the lambda object, a temporary that is gone before
    // the body runs on the pool.
    auto work = [](F g) -> SessionSpeakers::Task<T> {
        // Named for per-thread CPU readings; either of the two threads may take it.
        pthread_setname_np(pthread_self(), "kl-speaker-work");
        co_return g();
    }(std::move(f));
    co_return co_await asio::co_spawn(speakerWork(), std::move(work), asio::use_awaitable);
}

// A value that cannot be serialised gives an empty object instead of an exception, since the
// change the reply reports may already be stored by then.
std::string speakerReply(const JSON& value)
{
    try {
        return json::dump(value);
    } catch (const std::exception&) {
        return "{}";
    }
}

// The extension comes from the caller and becomes part of a file name, so it is picked from a
// fixed list: "MP3" gives "mp3", while "ogg", an empty text, ".mp3" with its dot or anything
// holding a slash gives "wav".
std::string sampleExtension(std::string ext)
{
    ext = text::lower(ext);
    static const std::set<std::string> known{"wav", "m4a", "mp3", "aif", "aiff", "caf", "aac", "mp4"};
    return known.count(ext) ? ext : "wav";
}

// One uploaded sample on disk for the length of one request.
class CloneSampleFile {
public:
    // Either the whole sample is on disk afterwards or the constructor throws FileError. When a
    // constructor throws, the destructor does not run, so each failure after the folder was made
    // calls cleanUp itself.
    CloneSampleFile(std::string_view bytes, const std::string& extension)
    {
        std::string pattern = (fs::temp_directory_path() / "kelvane-klon-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, so the pattern holds the
        // real folder name afterwards. folder_ is set only after that succeeded, which keeps
        // cleanUp away from a folder that was not made.
        if (!mkdtemp(pattern.data())) throw FileError(std::string("Sample nicht gespeichert: ") + std::strerror(errno));
        folder_ = pattern;
        path_ = folder_ / ("klon-" + randomUUID() + "." + sampleExtension(extension));
        // O_EXCL fails if the name already exists, O_NOFOLLOW refuses a symbolic link in its
        // place, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // The error text is taken before cleanUp, whose own file system calls may overwrite
            // errno.
            const std::string reason = std::strerror(errno);
            cleanUp();
            throw FileError("Sample nicht gespeichert: " + reason);
        }
        std::size_t written = 0;
        // write may take fewer bytes than offered, so the loop continues from the count reached so
        // far. An interrupted call is repeated, and a return of 0 counts as a failure because the
        // loop would otherwise spin. An empty sample skips the loop and leaves an empty file.
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Read before close and cleanUp, as both may change errno.
                const std::string reason = std::strerror(errno);
                ::close(fd);
                cleanUp();
                throw FileError("Sample nicht gespeichert: " + reason);
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    ~CloneSampleFile() { cleanUp(); }
    // Not copyable: the first of two copies to end would remove the file the other still names.
    CloneSampleFile(const CloneSampleFile&) = delete;
    CloneSampleFile& operator=(const CloneSampleFile&) = delete;

    const fs::path& path() const { return path_; }

private:
    // Also runs from the destructor, so it uses the overloads that report into an error_code
    // instead of throwing. The file goes first, because fs::remove takes a folder only when it is
    // empty. An empty path marks a step that was not reached.
    void cleanUp()
    {
        std::error_code ignored;
        if (!path_.empty()) fs::remove(path_, ignored);
        if (!folder_.empty()) fs::remove(folder_, ignored);
    }
    fs::path folder_;
    fs::path path_;
};

// Up to 80 MiB written to the private folder on the pool, not on the strand.
SessionSpeakers::Task<std::shared_ptr<CloneSampleFile>> storeSample(SessionSpeakers::Bytes audio, std::string extension)
{
    // The shared pointer lets a decoding job on the pool hold the file as well as the request, and
    // the sample leaves the disk when the last holder lets go. A FileError from the constructor
    // reaches the caller through offStrand.
    auto job = [audio = std::move(audio), extension = std::move(extension)] {
        return std::make_shared<CloneSampleFile>(audio, extension);
    };
    co_return co_await offStrand(std::move(job));
}

// The same four words as SpeakerRuntime::model uses, since enrollSamples writes the result there.
// The switch has no default, so a compiler can warn about a state added later.
const char* embedderStateText(SpeakerEmbedder::State s)
{
    switch (s) {
    case SpeakerEmbedder::State::idle: return "idle";
    case SpeakerEmbedder::State::loading: return "loading";
    case SpeakerEmbedder::State::ready: return "ready";
    case SpeakerEmbedder::State::failed: return "failed";
    }
    return "idle";
}

// Rounds for display: 12.34 becomes 123.4, then 123, then 12.3.
double oneDecimal(double v) { return std::round(v * 10) / 10; }

// Kept as a double for the page, because 0.4f widened to double would print as 0.4000000059604645.
// The assertion below stops the build if the decider's threshold moves and this number does not.
constexpr double speakerThresholdShown = 0.4;
static_assert(static_cast<float>(speakerThresholdShown) == SpeakerDecider::defaultThreshold);

// Another enrolled card's voice this close to a new one may be taken for it.
constexpr float lookAlikeSimilarity = 0.4f;

// In samples at 16 kHz: 240,000 / 16,000 = 15 s, the same lower limit as liveEnrolmentShortest.
constexpr std::size_t shortestEnrolment = 240'000;
constexpr double liveEnrolmentShortest = 15;
constexpr double liveEnrolmentLongest = 120;

} // namespace

SessionSpeakers::SessionSpeakers(Host& host, Setup setup) : host_(host), setup_(std::move(setup)) {}

// The overview.

JSON SessionSpeakers::cloneJSON(const SpeakerProfile& card)
{
    const auto& ledger = host_.cloneLedger();
    JSON keys = JSON::object();
    if (card.cloneConsentAt) keys["cloneConsentAt"] = isotime::format(*card.cloneConsentAt);
    // Asks whether the ledger holds the card's present voice, for whichever card it was made. The
    // list below is narrower: it holds the clones made for this very card, including those it no
    // longer uses, and "assigned" marks the one in use.
    keys["cloneByApp"] = !card.elevenVoiceID.empty() && ledger->contains(card.elevenVoiceID);
    JSON clones = JSON::array();
    for (const auto& c : ledger->clones(card.id))
        clones.push_back(JSON{{"voiceID", c.voiceID},
                              {"name", c.name},
                              {"createdAt", isotime::format(c.createdAt)},
                              {"sampleSeconds", oneDecimal(c.sampleSeconds)},
                              {"assigned", c.voiceID == card.elevenVoiceID}});
    keys["appClones"] = std::move(clones);
    return keys;
}

JSON SessionSpeakers::speakerRow(const SpeakerProfile& card)
{
    // The embedding is the recogniser's business, and the photo's file name the server's: the
    // page gets the photo's address.
    JSON row{{"id", card.id},
             {"name", card.name},
             {"elevenVoiceID", card.elevenVoiceID},
             {"enrolled", card.isEnrolled()},
             {"gender", card.gender}};
    // What the card lacks is left out of the row rather than sent as null, and "hidden" appears
    // only when it is true.
    if (card.enrolledAt) row["enrolledAt"] = isotime::format(*card.enrolledAt);
    if (card.enrolledSeconds) row["enrolledSeconds"] = oneDecimal(*card.enrolledSeconds);
    if (card.enrolledFrom) row["enrolledFrom"] = *card.enrolledFrom;
    if (card.color) row["color"] = *card.color;
    if (card.hidden == true) row["hidden"] = true;
    if (auto url = speakerPhotoURL(card)) row["photo"] = std::move(*url);
    // Held by name: a loop over the items of a temporary would read it after its end.
    const JSON clone = cloneJSON(card);
    for (const auto& [k, v] : clone.items()) row[k] = v;
    return row;
}

// Turns an unknown id into a bad request. The card comes back as a value of the caller's own, so
// it stays readable across a co_await and after the store has removed it. It may then be out of
// date, which is why enrollSpeakerLive asks a second time.
SpeakerProfile SessionSpeakers::knownCard(const std::string& id) const
{
    auto card = host_.cards()->profile(id);
    if (!card) throw ControllerError::badRequest(unknownSpeaker);
    return std::move(*card);
}

// Builds the whole overview without suspending, so its parts belong to one moment. It reads
// session state and therefore has to run on the strand. The operations that change a card or the
// mode answer with it, so the page gets the new state in the same reply.
std::string SessionSpeakers::speakersDocument()
{
    JSON profiles = JSON::array();
    const std::optional<SpeakerProfile> current = host_.currentCard();
    for (const auto& card : host_.cards()->profiles()) profiles.push_back(speakerRow(card));
    JSON doc{{"detection", host_.settings().speakerDetection},
             {"mode", host_.mode()},
             {"model", host_.recognition().model},
             {"currentID", current ? JSON(current->id) : JSON(nullptr)},
             {"currentName", current ? JSON(current->name) : JSON(nullptr)},
             {"enrolling", host_.enrolling()},
             // The decider keeps it as a float; the page reads the number as written.
             {"threshold", speakerThresholdShown},
             {"profiles", std::move(profiles)}};
    return speakerReply(doc);
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::speakersJSON()
{
    // The code below reads session state without a lock, so getting onto the strand has to come
    // first, here and in the other operations.
    KELVANE_ENTER_STRAND(setup_.executor, speakersJSON());
    co_return speakersDocument();
}

// Card edits and mode.

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::saveSpeaker(Bytes body)
{
    KELVANE_ENTER_STRAND(setup_.executor, saveSpeaker(std::move(body)));
    // With the last argument false, a syntax error gives a discarded value instead of an
    // exception, and the next line turns it into a bad request.
    const JSON request = JSON::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) throw ControllerError::badRequest("JSON nötig");
    // A field of the wrong type counts as missing, so a number sent as "name" is treated like no
    // name at all.
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        const JSON* v = json::member(request, key);
        return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
    };
    const auto& store = host_.cards();
    std::optional<SpeakerProfile> existing;
    // A missing or empty id creates a card and a known one edits it. An unknown id is refused
    // instead of creating a card under it, for instance when the card was deleted while its form
    // was open.
    const auto id = text("id");
    if (id && !id->empty()) {
        existing = store->profile(*id);
        if (!existing) throw ControllerError::badRequest(unknownSpeaker);
    }
    // Leaving the key out keeps an existing card's voice, while an empty string sent on purpose
    // takes it away.
    const std::string voice = text("elevenVoiceID").value_or(existing ? existing->elevenVoiceID : "");
    const SpeakerProfile card = store->upsert(existing ? std::optional(existing->id) : std::nullopt,
                                              text("name").value_or(""), voice, text("gender"));
    // A value that is no readable date clears the consent, as null does.
    if (const JSON* consent = json::member(request, "cloneConsentAt")) {
        // Reached only when the request names the key; without it the stored consent stays as it
        // is.
        std::optional<double> at;
        if (consent->is_string()) at = isotime::parse(consent->get<std::string>());
        store->setCloneConsent(card.id, at);
    }
    // Three cases: no key keeps the colour, a number sets it, and anything else, such as null,
    // clears it. Numbers are cut toward zero, so 3.9 becomes 3 and -0.5 becomes 0.
    SpeakerProfileStore::ColorChange color = SpeakerProfileStore::KeepColor{};
    if (const JSON* c = json::member(request, "color")) {
        if (c->is_number()) {
            // The store keeps 0…7; the clamp first keeps the cut of a huge number defined.
            color = static_cast<std::int64_t>(std::trunc(std::clamp(c->get<double>(), -1e9, 1e9)));
        } else {
            color = SpeakerProfileStore::ClearColor{};
        }
    }
    // Anything but true or false means no change, so hidden cannot be cleared with null as the
    // colour can.
    std::optional<bool> hidden;
    if (const JSON* h = json::member(request, "hidden"); h && h->is_boolean()) hidden = h->get<bool>();
    if (json::member(request, "color") || hidden) store->setLook(card.id, color, hidden);
    host_.note(LogLevel::info, "Sprecherkarte „" + card.name + (existing ? "“ geändert" : "“ angelegt"));
    host_.updateVoiceContext("Karte geändert", std::nullopt);
    co_return speakersDocument();
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::deleteSpeaker(std::string id)
{
    KELVANE_ENTER_STRAND(setup_.executor, deleteSpeaker(std::move(id)));
    // Fetched before the removal, because the log line at the end still needs the name.
    const SpeakerProfile card = knownCard(id);
    host_.cards()->remove(id);
    // A mode naming the deleted card would follow a voice that no longer exists. The mode and the
    // recognition's memory are both put right before updateVoiceContext, because the voice context
    // is built from them.
    if (host_.mode() == id) host_.mode() = "auto";
    host_.forgetCard(id);
    host_.updateVoiceContext("Karte gelöscht", std::nullopt);
    host_.note(LogLevel::info, "Sprecherkarte „" + card.name + "“ gelöscht");
    co_return speakersDocument();
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::setSpeakerMode(std::string mode)
{
    KELVANE_ENTER_STRAND(setup_.executor, setSpeakerMode(std::move(mode)));
    // Anything outside these words has to be the id of an existing card. "guest" is accepted from
    // the page but stored as "male", so the reply shows "male" as the mode.
    static const std::set<std::string> fixed{"auto", "male", "female", "guest"};
    if (!fixed.count(mode) && !host_.cards()->profile(mode)) throw ControllerError::badRequest(unknownSpeaker);
    host_.mode() = mode == "guest" ? std::string("male") : mode;
    if (host_.mode() == "auto") {
        // Recognition starts afresh; the window refills with what is said from now on.
        auto& r = host_.recognition();
        // Only the speaker decision and the audio window start again; the gender deciders, the
        // pauses and the last scores keep their state.
        r.decider.reset();
        r.ring.clear();
    }
    // On the audio clock, so a sentence begun just before the click still takes the new voice.
    const std::optional<double> at = host_.audioNow();
    host_.updateVoiceContext(host_.mode() == "auto" ? "Automatik" : "von Hand", at);
    co_return speakersDocument();
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::deleteSpeakerPhoto(std::string id)
{
    KELVANE_ENTER_STRAND(setup_.executor, deleteSpeakerPhoto(std::move(id)));
    const SpeakerProfile card = knownCard(id);
    host_.cards()->removePhoto(id);
    host_.note(LogLevel::info, "Foto von „" + card.name + "“ entfernt");
    co_return speakersDocument();
}

SessionSpeakers::Task<std::optional<SessionSpeakers::Path>> SessionSpeakers::speakerPhotoFile(std::string id)
{
    // An unknown id is no error here: the optional result already says that there is no file to
    // serve.
    KELVANE_ENTER_STRAND(setup_.executor, speakerPhotoFile(std::move(id)));
    co_return host_.cards()->photoFile(id);
}

// Enrolment.

SessionSpeakers::Task<void> SessionSpeakers::enrollSamples(SpeakerProfile card, std::vector<float> samples,
                                                           std::string source)
{
    // The count stands for seconds only at 16 kHz, so callers have to decode to that rate. The
    // check comes before the model state is touched, so a short sample leaves the status as it
    // was.
    if (samples.size() < shortestEnrolment)
        throw ControllerError::badRequest("Zu kurz: mindestens 15 s, besser 30–120 s");
    // A shared pointer of this call's own, copied into the job, so the embedder stays alive while
    // the pool uses it.
    auto embedder = host_.embedder();
    // The embedder loads its model on first use.
    if (host_.recognition().model != "ready") host_.recognition().model = "loading";
    std::pair<std::vector<float>, double> result;
    try {
        auto job = [embedder, samples = std::move(samples)] { return embedder->enroll(samples); };
        result = co_await offStrand(std::move(job));
    } catch (const SpeakerError& e) {
        // Goes back to what the embedder itself reports: a sample it refuses need not mean that
        // the model failed to load.
        host_.recognition().model = embedderStateText(embedder->state());
        throw ControllerError::badRequest(e.what());
    }
    host_.recognition().model = "ready";
    // Copied before the next line moves the vector into the store, since the comparison with the
    // other cards below still needs it.
    const std::vector<float> embedding = result.first;
    host_.cards()->setEmbedding(card.id, std::move(result.first), result.second, source, host_.now());
    // For the log line only. Converting NaN or an infinite value to an integer is undefined, so
    // such a length is shown as 0.
    const double seconds = std::isfinite(result.second) ? std::max(0.0, result.second) : 0.0;
    host_.note(LogLevel::info, "Sprecher „" + card.name + "“ eingelernt (" +
                                   std::to_string(static_cast<long long>(seconds)) + " s, " +
                                   (source == "live" ? "live" : "datei") + ")");
    // The enrolment stands; the technician learns which cards the recognition may mix up.
    for (const auto& other : host_.cards()->enrolled()) {
        // The new fingerprint is already stored, so the card would otherwise be compared with
        // itself and reported as its own double.
        if (other.id == card.id || !other.embedding) continue;
        // The limit itself does not warn: a similarity of 0.45 is reported, exactly 0.4 is not. It
        // equals the decider's default threshold.
        if (SpeakerMath::cosine(*other.embedding, embedding) > lookAlikeSimilarity)
            host_.note(LogLevel::warning, "„" + card.name + "“ klingt sehr ähnlich wie „" + other.name +
                                              "“, die Erkennung kann sie verwechseln");
    }
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::enrollSpeaker(std::string id, Bytes audio,
                                                                             std::string fileExtension)
{
    KELVANE_ENTER_STRAND(setup_.executor, enrollSpeaker(std::move(id), std::move(audio), std::move(fileExtension)));
    const SpeakerProfile card = knownCard(id);
    if (host_.enrolling()) throw ControllerError::badRequest(alreadyEnrolling);
    // No co_await stands between the check and this line, so two requests on the strand cannot
    // both find the flag clear.
    host_.enrolling() = true;
    // Clears the flag on the ways out by exception too; a flag left set would refuse every later
    // enrolment.
    ClearOnExit clear{host_.enrolling()};
    auto file = co_await storeSample(std::move(audio), std::move(fileExtension));
    std::vector<float> samples;
    try {
        // The job holds the file as well, so the sample stays on disk until decoding has ended.
        // The rate of 16,000 is what enrollSamples counts on.
        auto job = [file] { return SpeakerEmbedder::decodeAudioFile(file->path(), 300, 16000); };
        samples = co_await offStrand(std::move(job));
    } catch (const SpeakerError& e) {
        throw ControllerError::badRequest(e.what());
    }
    // The samples are in memory now, so the upload leaves the disk before the embedding starts.
    file.reset();
    co_await enrollSamples(card, std::move(samples), "datei");
    // The reply shows the enrolment as finished.
    host_.enrolling() = false;
    co_return speakersDocument();
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::enrollSpeakerLive(std::string id, double seconds)
{
    KELVANE_ENTER_STRAND(setup_.executor, enrollSpeakerLive(std::move(id), seconds));
    // Called for its check alone: an unknown card is refused before any input is recorded. The
    // card itself is fetched again after the recording.
    knownCard(id);
    if (host_.enrolling()) throw ControllerError::badRequest(alreadyEnrolling);
    host_.enrolling() = true;
    ClearOnExit clear{host_.enrolling()};
    // 5 s becomes 15 s and 600 s becomes 120 s. NaN and infinity are caught first, because clamp
    // would hand NaN straight through.
    const double wanted = std::isfinite(seconds) ? std::clamp(seconds, liveEnrolmentShortest, liveEnrolmentLongest)
                                                 : liveEnrolmentShortest;
    // The session's test recording: from the running service's input, or the input opened for it.
    const Path recording = co_await host_.recordClip(wanted);
    std::vector<float> samples;
    try {
        auto job = [recording] { return SpeakerEmbedder::decodeAudioFile(recording, 300, 16000); };
        samples = co_await offStrand(std::move(job));
    } catch (const SpeakerError& e) {
        throw ControllerError::badRequest(e.what());
    }
    // The card may have been deleted or renamed while the input was heard.
    const SpeakerProfile card = knownCard(id);
    // The word "live" is stored with the card as its source and also picks the wording of the log
    // line.
    co_await enrollSamples(card, std::move(samples), "live");
    host_.enrolling() = false;
    co_return speakersDocument();
}

// Voice clones.

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::checkCloneSample(std::string id, Bytes audio,
                                                                                std::string fileExtension,
                                                                                std::optional<double> start,
                                                                                std::optional<double> end)
{
    KELVANE_ENTER_STRAND(setup_.executor,
                         checkCloneSample(std::move(id), std::move(audio), std::move(fileExtension), start, end));
    knownCard(id);
    auto file = co_await storeSample(std::move(audio), std::move(fileExtension));
    // The same preparation as cloneSpeakerVoice uses, so the page sees the verdict a clone of this
    // cut would get. Nothing is stored and no flag is set.
    auto job = [file, start, end] { return prepareCloneSample(file->path(), start, end); };
    auto prepared = co_await offStrand(std::move(job));
    co_return speakerReply(JSON{{"check", prepared.check.dictionary()}});
}

// Failures leave in two ways. A refused request, a failed enrolment or an unwritable ledger
// throws. A sample unfit for cloning or a refusal by ElevenLabs comes back under "clone" with "ok"
// false, beside the full overview, because an enrolment made on the way already stands and the
// page has to show it.
SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::cloneSpeakerVoice(std::string id, Bytes audio,
                                                                                 std::string fileExtension,
                                                                                 bool consent, bool enroll,
                                                                                 std::optional<double> start,
                                                                                 std::optional<double> end)
{
    KELVANE_ENTER_STRAND(setup_.executor, cloneSpeakerVoice(std::move(id), std::move(audio), std::move(fileExtension),
                                                            consent, enroll, start, end));
    if (!Edition::allowedStimmklonCreate())
        throw ControllerError::badRequest("Stimmen werden nur im Konto auf " +
                                          std::string(Edition::accountBasis().host()) +
                                          " angelegt; hier nur auswählen.");
    const SpeakerProfile card = knownCard(id);
    // Checked before the sample is written to disk or anything is sent out.
    if (!consent)
        throw ControllerError::badRequest("Ohne Einverständnis kein Klon: bitte bestätigen, dass die Person dem Klonen "
                                          "ihrer Stimme zugestimmt hat.");
    if (host_.cloning()) throw ControllerError::badRequest("Es wird gerade schon eine Stimme geklont");
    host_.cloning() = true;
    ClearOnExit clearCloning{host_.cloning()};
    auto file = co_await storeSample(std::move(audio), std::move(fileExtension));

    // Enrolment runs before the clone: if the sample is too short or cannot be decoded, the
    // request ends here and no voice has been created in the account.
    if (enroll) {
        if (host_.enrolling()) throw ControllerError::badRequest(alreadyEnrolling);
        host_.enrolling() = true;
        // Ends with this block, so the flag is already clear when the reply is built;
        // enrollSpeaker has to clear it by hand before its reply.
        ClearOnExit clearEnrolling{host_.enrolling()};
        std::vector<float> samples;
        try {
            auto job = [file] { return SpeakerEmbedder::decodeAudioFile(file->path(), 300, 16000); };
            samples = co_await offStrand(std::move(job));
        } catch (const SpeakerError& e) {
            throw ControllerError::badRequest(e.what());
        }
        // The person is enrolled from the same stretch as the clone, and the 15 s minimum applies
        // to what remains. A cut from sample 160,000 to 640,000 leaves 480,000 samples, which is
        // 30 s. The second index is exclusive. Without a valid cut the vector is empty and
        // enrollSamples refuses it as too short.
        if (start || end) {
            auto cut = cloneCut(samples.size(), 16000, start, end);
            samples = cut ? std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(cut->first),
                                               samples.begin() + static_cast<std::ptrdiff_t>(cut->second))
                          : std::vector<float>{};
        }
        co_await enrollSamples(card, std::move(samples), "datei");
    }

    JSON reply;
    std::optional<PreparedCloneSample> prepared;
    try {
        auto job = [file, start, end] { return prepareCloneSample(file->path(), start, end); };
        prepared = co_await offStrand(std::move(job));
    } catch (const ControllerError& e) {
        // Only a bad request is put down to the sample and becomes part of the reply; other kinds
        // go on to the caller. prepared stays empty in that case, so both branches below are
        // skipped and this reply stands.
        if (e.kind() != ControllerError::Kind::badRequest) throw;
        reply = JSON{{"ok", false}, {"code", "sample"}, {"error", e.what()}};
    }
    // prepared carries the audio from here on, so the upload is gone from disk before the network
    // calls begin.
    file.reset();

    if (prepared && (!prepared->check.ok() || !prepared->wav)) {
        std::string problems;
        for (const auto& p : prepared->check.problems) problems += (problems.empty() ? "" : " ") + p;
        host_.note(LogLevel::warning, "Stimme von „" + card.name + "“ nicht geklont: " + problems);
        reply = JSON{{"ok", false}, {"code", "sample"}, {"error", problems}, {"check", prepared->check.dictionary()}};
    } else if (prepared) {
        // One moment for the description, the ledger entry and the consent stored with the card,
        // so the three agree.
        const double at = host_.now();
        const std::string date = text::formatGermanDate(at, "dd.MM.yyyy");
        // The limit covers name and suffix together: a name of 95 characters keeps only the first
        // five of the suffix's ten.
        const std::string voiceName = std::string(text::prefixGraphemes(card.name + " (Kelvane)", 100));
        const auto seconds = std::llround(prepared->check.usedSeconds);
        const std::string description = "Angelegt von Kelvane Live Translation am " + date + " (Sprecherkarte " +
                                        card.id + ", " + std::to_string(seconds) +
                                        " s Sample). Einverständnis der Person bestätigt am " + date + ".";
        std::map<std::string, std::string> labels{{"app", "kelvane-live"}, {"card", card.id}, {"language", "de"}};
        // A card with any other gender value gets no gender label.
        if (card.gender == "male" || card.gender == "female") labels["gender"] = card.gender;
        const std::optional<std::string> key = co_await host_.cloudVoiceKey();
        const ElevenVoiceClone client(key, setup_.elevenLabsBaseURL);
        std::optional<std::string> voiceID;
        // The failure is kept and handled after the try block, because C++ allows no co_await
        // inside a catch handler and the quota case has to ask for the voice slots.
        std::optional<ElevenVoiceClone::Failure> failure;
        try {
            // Only the audio is moved out of prepared; its check is still read for the ledger and
            // the reply.
            voiceID = co_await client.add(voiceName, description, labels, std::move(*prepared->wav));
        } catch (const ElevenVoiceClone::Failure& f) {
            failure = f;
        }
        if (failure) {
            std::string message = failure->message();
            // Slot numbers are fetched only when the quota is the reason. If they cannot be had,
            // the message goes out without them.
            if (failure->code() == "quota") {
                if (auto slots = co_await client.voiceSlots())
                    message += " Belegt: " + std::to_string(slots->first) + " von " + std::to_string(slots->second) +
                               " Stimmplätzen.";
            }
            host_.note(LogLevel::warning,
                       "Stimme von „" + card.name + "“ nicht geklont: " + message + " (" + failure->status() + ")");
            reply = JSON{
                {"ok", false}, {"code", failure->code()}, {"error", message}, {"check", prepared->check.dictionary()}};
        } else {
            // Kept past the handler for the same reason: taking the voice back needs a co_await.
            // The ledger is written before the card, so a card does not receive a voice whose
            // entry failed to save.
            std::optional<WriteError> unsaved;
            try {
                host_.cloneLedger()->add(
                    AppVoiceClone{*voiceID, card.id, voiceName, at, at, prepared->check.usedSeconds});
            } catch (const WriteError& e) {
                unsaved = e;
            }
            if (unsaved) {
                // Only the ledger proves that the voice is ours to delete: a voice it does not
                // hold after a restart would stay in the account for good. It goes again, and
                // the caller hears why.
                std::optional<std::string> left;
                // A failure here must not hide the first one: it only extends the log line, and
                // the caller still gets the ledger's error.
                try {
                    co_await client.remove(*voiceID);
                } catch (const ElevenVoiceClone::Failure& f) {
                    left = f.message();
                }
                host_.note(LogLevel::error, "Stimme von „" + card.name + "“ nicht geklont: " + unsaved->what() +
                                                (left ? "; die Stimme bleibt bei ElevenLabs (" + *left + ")" : ""));
                // Leaves before setClone, so the card keeps the voice and the consent it had.
                throw *unsaved;
            }
            // The third argument is the consent time, so a clone renews the card's consent date.
            host_.cards()->setClone(card.id, *voiceID, at);
            host_.nameClone(*voiceID, voiceName);
            host_.note(LogLevel::info, "Stimme von „" + card.name + "“ geklont (ElevenLabs, " +
                                           std::to_string(seconds) + " s Sample) und der Karte zugewiesen");
            host_.updateVoiceContext("Klon", std::nullopt);
            reply =
                JSON{{"ok", true}, {"voiceID", *voiceID}, {"name", voiceName}, {"check", prepared->check.dictionary()}};
        }
    }
    // The overview exists only as text, so it is parsed again to attach the clone's result. If
    // that fails, the reply carries "clone" alone.
    JSON doc = JSON::parse(speakersDocument(), nullptr, false);
    if (!doc.is_object()) doc = JSON::object();
    doc["clone"] = std::move(reply);
    co_return speakerReply(doc);
}

SessionSpeakers::Task<SessionSpeakers::Bytes> SessionSpeakers::deleteSpeakerClone(std::string id, std::string voiceID)
{
    KELVANE_ENTER_STRAND(setup_.executor, deleteSpeakerClone(std::move(id), std::move(voiceID)));
    const SpeakerProfile card = knownCard(id);
    const auto entry = host_.cloneLedger()->entry(voiceID);
    // Only the ledger proves that a voice is ours to delete; the account is not asked.
    if (!entry || entry->cardID != card.id)
        throw ControllerError::badRequest(
            "Nur Stimmen, die die App selbst für diese Karte angelegt hat, können hier gelöscht werden.");
    const std::optional<std::string> key = co_await host_.cloudVoiceKey();
    const ElevenVoiceClone client(key, setup_.elevenLabsBaseURL);
    std::optional<std::string> failure;
    try {
        co_await client.remove(voiceID);
    } catch (const ElevenVoiceClone::Failure& f) {
        failure = f.message();
    }
    // The account comes first and the ledger second. When ElevenLabs does not delete the voice,
    // the entry and the card stay untouched, so the deletion can be tried again; without the entry
    // it would be refused above.
    if (failure) throw ControllerError::unavailable(*failure);
    host_.cloneLedger()->remove(voiceID);
    // The card is read again because it may have been deleted or given another voice during the
    // network call. Its voice is cleared only if it is still this one, and the consent date is
    // passed back in so that it survives.
    if (auto now = host_.cards()->profile(id); now && now->elevenVoiceID == voiceID)
        host_.cards()->setClone(id, "", now->cloneConsentAt);
    host_.note(LogLevel::info, "Klon „" + entry->name + "“ bei ElevenLabs gelöscht");
    host_.updateVoiceContext("Klon gelöscht", std::nullopt);
    co_return speakersDocument();
}

} // namespace kelvane
