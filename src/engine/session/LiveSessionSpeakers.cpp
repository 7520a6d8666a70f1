// The session's speaker cards: the overview, card edits, the speaker mode, enrolment from an
// uploaded file or from the running input, and the voice clones of a card (sample check,
// clone with consent, deletion of the application's own clones). Also the cloud account
// reading that feeds the credit meter.
//
// Uploaded samples are written to a private folder (mode 0700, a random name) as a file made
// exclusively with mode 0600, and both are removed on every way out. Decoding, checking and
// embedding run on a pool of their own, never on the strand.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <stdlib.h>

#include "core/edition/Edition.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/speakers/SpeakerDecider.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/ElevenLabsSynthesizer.hpp"
#include "core/voice/ElevenVoiceClone.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "core/voice/VoiceCloneLedger.hpp"
#include "engine/sample_recording/CloneSamplePreparation.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/ResumesOn.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/voice/VoiceDirector.hpp"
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
    static auto* pool = new asio::thread_pool(2);
    return *pool;
}

template <class F> auto offStrand(F f) -> LiveSession::Task<decltype(f())>
{
    using T = decltype(f());
    auto work = [](F g) -> LiveSession::Task<T> {
        // Named for per-thread CPU readings; either of the two threads may take it.
        pthread_setname_np(pthread_self(), "kl-speaker-work");
        co_return g();
    }(std::move(f));
    co_return co_await asio::co_spawn(speakerWork(), std::move(work), asio::use_awaitable);
}

std::string speakerReply(const JSON& value)
{
    try {
        return json::dump(value);
    } catch (const std::exception&) {
        return "{}";
    }
}

std::string sampleExtension(std::string ext)
{
    ext = text::lower(ext);
    static const std::set<std::string> known{"wav", "m4a", "mp3", "aif", "aiff", "caf", "aac", "mp4"};
    return known.count(ext) ? ext : "wav";
}

// One uploaded sample on disk for the length of one request.
class CloneSampleFile {
public:
    CloneSampleFile(std::string_view bytes, const std::string& extension)
    {
        std::string pattern = (fs::temp_directory_path() / "kelvane-klon-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw FileError(std::string("Sample nicht gespeichert: ") + std::strerror(errno));
        folder_ = pattern;
        path_ = folder_ / ("klon-" + randomUUID() + "." + sampleExtension(extension));
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const std::string reason = std::strerror(errno);
            cleanUp();
            throw FileError("Sample nicht gespeichert: " + reason);
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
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
    CloneSampleFile(const CloneSampleFile&) = delete;
    CloneSampleFile& operator=(const CloneSampleFile&) = delete;

    const fs::path& path() const { return path_; }

private:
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
LiveSession::Task<std::shared_ptr<CloneSampleFile>> storeSample(LiveSession::Bytes audio, std::string extension)
{
    auto job = [audio = std::move(audio), extension = std::move(extension)] {
        return std::make_shared<CloneSampleFile>(audio, extension);
    };
    co_return co_await offStrand(std::move(job));
}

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

double oneDecimal(double v) { return std::round(v * 10) / 10; }

constexpr double speakerThresholdShown = 0.4;
static_assert(static_cast<float>(speakerThresholdShown) == SpeakerDecider::defaultThreshold);

// Another enrolled card's voice this close to a new one may be taken for it.
constexpr float lookAlikeSimilarity = 0.4f;

constexpr std::size_t shortestEnrolment = 240'000;
constexpr double liveEnrolmentShortest = 15;
constexpr double liveEnrolmentLongest = 120;

} // namespace

// Stores.

const std::shared_ptr<SpeakerProfileStore>& LiveSession::speakerStore()
{
    auto& store = speakers_.store;
    if (!store) {
        const fs::path file = config_.settingsURL.parent_path() / "speakers.json";
        store = std::make_shared<SpeakerProfileStore>(file);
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

const std::shared_ptr<VoiceCloneLedger>& LiveSession::cloneLedger()
{
    auto& ledger = speakers_.ledger;
    if (!ledger) {
        auto log = postingLog(LogLevel::warning);
        ledger = std::make_shared<VoiceCloneLedger>(
            config_.settingsURL.parent_path() / "eleven-clones.json",
            [log](const std::string& reason) { log("Klon-Liste nicht gespeichert (" + reason + ")"); });
        if (ledger->keptAside())
            note(LogLevel::warning,
                 "Klon-Liste unlesbar, beiseitegelegt als " + ledger->keptAside()->filename().string());
        else if (ledger->notAFile())
            note(LogLevel::error, "Klon-Liste: an Stelle von eleven-clones.json liegt keine Datei; neue Klone "
                                  "werden nicht angelegt, der Ordner bleibt unberührt");
    }
    return ledger;
}

const std::shared_ptr<ElevenCreditMeter>& LiveSession::creditMeter()
{
    auto& meter = speakers_.credits;
    if (!meter)
        meter = std::make_shared<ElevenCreditMeter>(config_.settingsURL.parent_path() / "elevenlabs-credits.json");
    return meter;
}

const std::shared_ptr<TokenUsageStore>& LiveSession::voiceStore()
{
    auto& store = speakers_.voiceUsage;
    if (!store) store = std::make_shared<TokenUsageStore>(config_.settingsURL.parent_path() / "elevenlabs-usage.json");
    return store;
}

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

// The overview.

JSON LiveSession::cloneJSON(const SpeakerProfile& card)
{
    const auto& ledger = cloneLedger();
    JSON keys = JSON::object();
    if (card.cloneConsentAt) keys["cloneConsentAt"] = isotime::format(*card.cloneConsentAt);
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

JSON LiveSession::speakerRow(const SpeakerProfile& card)
{
    // The embedding is the recogniser's business, and the photo's file name the server's: the
    // page gets the photo's address.
    JSON row{{"id", card.id},
             {"name", card.name},
             {"elevenVoiceID", card.elevenVoiceID},
             {"enrolled", card.isEnrolled()},
             {"gender", card.gender}};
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

std::string LiveSession::speakersDocument()
{
    assertOnStrand();
    JSON profiles = JSON::array();
    const std::optional<SpeakerProfile> current = currentSpeakerProfile();
    for (const auto& card : speakerStore()->profiles()) profiles.push_back(speakerRow(card));
    JSON doc{{"detection", settings().speakerDetection},
             {"mode", speakers_.mode},
             {"model", speakerRuntime().model},
             {"currentID", current ? JSON(current->id) : JSON(nullptr)},
             {"currentName", current ? JSON(current->name) : JSON(nullptr)},
             {"enrolling", speakers_.enrolling},
             // The decider keeps it as a float; the page reads the number as written.
             {"threshold", speakerThresholdShown},
             {"profiles", std::move(profiles)}};
    return speakerReply(doc);
}

LiveSession::Task<LiveSession::Bytes> LiveSession::speakersJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::speakersJSON);
    co_return speakersDocument();
}

// Card edits and mode.

LiveSession::Task<LiveSession::Bytes> LiveSession::saveSpeaker(Bytes body)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::saveSpeaker, std::move(body));
    const JSON request = JSON::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) throw ControllerError::badRequest("JSON nötig");
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        const JSON* v = json::member(request, key);
        return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
    };
    const auto& store = speakerStore();
    std::optional<SpeakerProfile> existing;
    const auto id = text("id");
    if (id && !id->empty()) {
        existing = store->profile(*id);
        if (!existing) throw ControllerError::badRequest(unknownSpeaker);
    }
    const std::string voice = text("elevenVoiceID").value_or(existing ? existing->elevenVoiceID : "");
    const SpeakerProfile card = store->upsert(existing ? std::optional(existing->id) : std::nullopt,
                                              text("name").value_or(""), voice, text("gender"));
    // A value that is no readable date clears the consent, as null does.
    if (const JSON* consent = json::member(request, "cloneConsentAt")) {
        std::optional<double> at;
        if (consent->is_string()) at = isotime::parse(consent->get<std::string>());
        store->setCloneConsent(card.id, at);
    }
    SpeakerProfileStore::ColorChange color = SpeakerProfileStore::KeepColor{};
    if (const JSON* c = json::member(request, "color")) {
        if (c->is_number()) {
            // The store keeps 0…7; the clamp first keeps the cut of a huge number defined.
            color = static_cast<std::int64_t>(std::trunc(std::clamp(c->get<double>(), -1e9, 1e9)));
        } else {
            color = SpeakerProfileStore::ClearColor{};
        }
    }
    std::optional<bool> hidden;
    if (const JSON* h = json::member(request, "hidden"); h && h->is_boolean()) hidden = h->get<bool>();
    if (json::member(request, "color") || hidden) store->setLook(card.id, color, hidden);
    note(LogLevel::info, "Sprecherkarte „" + card.name + (existing ? "“ geändert" : "“ angelegt"));
    updateVoiceContext("Karte geändert");
    co_return speakersDocument();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::deleteSpeaker(std::string id)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::deleteSpeaker, std::move(id));
    const auto card = speakerStore()->profile(id);
    if (!card) throw ControllerError::badRequest(unknownSpeaker);
    speakerStore()->remove(id);
    if (speakers_.mode == id) speakers_.mode = "auto";
    forgetSpeakerCard(id);
    updateVoiceContext("Karte gelöscht");
    note(LogLevel::info, "Sprecherkarte „" + card->name + "“ gelöscht");
    co_return speakersDocument();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::setSpeakerMode(std::string mode)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setSpeakerMode, std::move(mode));
    static const std::set<std::string> fixed{"auto", "male", "female", "guest"};
    if (!fixed.count(mode) && !speakerStore()->profile(mode)) throw ControllerError::badRequest(unknownSpeaker);
    speakers_.mode = mode == "guest" ? std::string("male") : mode;
    if (speakers_.mode == "auto") {
        // Recognition starts afresh; the window refills with what is said from now on.
        auto& r = speakerRuntime();
        r.decider.reset();
        r.ring.clear();
    }
    // On the audio clock, so a sentence begun just before the click still takes the new voice.
    std::optional<double> at;
    if (service_.live && pipeline_.lastChunkWall > 0)
        at = std::max(0.0, pipeline_.lastChunkAudioEnd +
                               (now() - pipeline_.lastChunkWall) * std::max(config_.replaySpeed, 0.01));
    updateVoiceContext(speakers_.mode == "auto" ? "Automatik" : "von Hand", at);
    co_return speakersDocument();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::deleteSpeakerPhoto(std::string id)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::deleteSpeakerPhoto, std::move(id));
    const auto card = speakerStore()->profile(id);
    if (!card) throw ControllerError::badRequest(unknownSpeaker);
    speakerStore()->removePhoto(id);
    note(LogLevel::info, "Foto von „" + card->name + "“ entfernt");
    co_return speakersDocument();
}

LiveSession::Task<std::optional<LiveSession::Path>> LiveSession::speakerPhotoFile(std::string id)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::speakerPhotoFile, std::move(id));
    co_return speakerStore()->photoFile(id);
}

std::optional<SpeakerProfile> LiveSession::currentSpeakerProfile()
{
    assertOnStrand();
    const std::string& mode = speakers_.mode;
    if (mode == "male" || mode == "female" || mode == "guest") return std::nullopt;
    if (mode == "auto") {
        // While the picture decides, the card is the one of the person at the microphone.
        if (videoSpeakerInCharge()) {
            const auto& person = videoSpeaker().person();
            if (person && person->karte) return speakerStore()->profile(*person->karte);
            return std::nullopt;
        }
        if (!settings().speakerDetection) return std::nullopt;
        if (const auto& id = speakerRuntime().decider.current()) return speakerStore()->profile(*id);
        return std::nullopt;
    }
    return speakerStore()->profile(mode);
}

std::string LiveSession::speakerStateText(bool quotedName)
{
    assertOnStrand();
    const std::string& mode = speakers_.mode;
    const auto card = currentSpeakerProfile();
    const std::string name = card ? (quotedName ? "„" + card->name + "“" : card->name) : std::string();
    if (mode == "auto") {
        if (card) return "✓ Redner erkannt: " + name;
        if (videoSpeakerInCharge()) {
            const auto& person = videoSpeaker().person();
            if (person && person->geschlecht == "w") return "Kein Redner erkannt · Bild: weiblich";
            if (person && person->geschlecht == "m") return "Kein Redner erkannt · Bild: männlich";
            return "Noch niemand im Bild erkannt";
        }
        const auto heard = speakerRuntime().heardGender();
        if (heard == "female") return "Kein Redner erkannt · weiblich erkannt";
        if (heard == "male") return "Kein Redner erkannt · männlich erkannt";
        return "Noch niemand erkannt";
    }
    if (card) return "Von Hand: " + name;
    return mode == "female" ? "Von Hand: Frauenstimme" : "Von Hand: Männerstimme";
}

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

// Enrolment.

LiveSession::Task<void> LiveSession::enrollSamples(SpeakerProfile card, std::vector<float> samples, std::string source)
{
    assertOnStrand();
    if (samples.size() < shortestEnrolment)
        throw ControllerError::badRequest("Zu kurz: mindestens 15 s, besser 30–120 s");
    auto embedder = speakerEmbedder();
    // The embedder loads its model on first use.
    if (speakerRuntime().model != "ready") speakerRuntime().model = "loading";
    std::pair<std::vector<float>, double> result;
    try {
        auto job = [embedder, samples = std::move(samples)] { return embedder->enroll(samples); };
        result = co_await offStrand(std::move(job));
    } catch (const SpeakerError& e) {
        speakerRuntime().model = embedderStateText(embedder->state());
        throw ControllerError::badRequest(e.what());
    }
    speakerRuntime().model = "ready";
    const std::vector<float> embedding = result.first;
    speakerStore()->setEmbedding(card.id, std::move(result.first), result.second, source, now());
    const double seconds = std::isfinite(result.second) ? std::max(0.0, result.second) : 0.0;
    note(LogLevel::info, "Sprecher „" + card.name + "“ eingelernt (" + std::to_string(static_cast<long long>(seconds)) +
                             " s, " + (source == "live" ? "live" : "datei") + ")");
    // The enrolment stands; the technician learns which cards the recognition may mix up.
    for (const auto& other : speakerStore()->enrolled()) {
        if (other.id == card.id || !other.embedding) continue;
        if (SpeakerMath::cosine(*other.embedding, embedding) > lookAlikeSimilarity)
            note(LogLevel::warning, "„" + card.name + "“ klingt sehr ähnlich wie „" + other.name +
                                        "“, die Erkennung kann sie verwechseln");
    }
}

LiveSession::Task<LiveSession::Bytes> LiveSession::enrollSpeaker(std::string id, Bytes audio, std::string fileExtension)
{
    if (!co_await resumesOn(strand()))
        co_return co_await enter(&LiveSession::enrollSpeaker, std::move(id), std::move(audio),
                                 std::move(fileExtension));
    const auto card = speakerStore()->profile(id);
    if (!card) throw ControllerError::badRequest(unknownSpeaker);
    if (speakers_.enrolling) throw ControllerError::badRequest(alreadyEnrolling);
    speakers_.enrolling = true;
    ClearOnExit clear{speakers_.enrolling};
    auto file = co_await storeSample(std::move(audio), std::move(fileExtension));
    std::vector<float> samples;
    try {
        auto job = [file] { return SpeakerEmbedder::decodeAudioFile(file->path(), 300, 16000); };
        samples = co_await offStrand(std::move(job));
    } catch (const SpeakerError& e) {
        throw ControllerError::badRequest(e.what());
    }
    file.reset();
    co_await enrollSamples(*card, std::move(samples), "datei");
    // The reply shows the enrolment as finished.
    speakers_.enrolling = false;
    co_return speakersDocument();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::enrollSpeakerLive(std::string id, double seconds)
{
    if (!co_await resumesOn(strand()))
        co_return co_await enter(&LiveSession::enrollSpeakerLive, std::move(id), seconds);
    if (!speakerStore()->profile(id)) throw ControllerError::badRequest(unknownSpeaker);
    if (speakers_.enrolling) throw ControllerError::badRequest(alreadyEnrolling);
    speakers_.enrolling = true;
    ClearOnExit clear{speakers_.enrolling};
    const double wanted = std::isfinite(seconds) ? std::clamp(seconds, liveEnrolmentShortest, liveEnrolmentLongest)
                                                 : liveEnrolmentShortest;
    // The session's test recording: from the running service's input, or the input opened for it.
    const Path recording = co_await recordTestClip(wanted);
    std::vector<float> samples;
    try {
        auto job = [recording] { return SpeakerEmbedder::decodeAudioFile(recording, 300, 16000); };
        samples = co_await offStrand(std::move(job));
    } catch (const SpeakerError& e) {
        throw ControllerError::badRequest(e.what());
    }
    // The card may have been deleted or renamed while the input was heard.
    const auto card = speakerStore()->profile(id);
    if (!card) throw ControllerError::badRequest(unknownSpeaker);
    co_await enrollSamples(*card, std::move(samples), "live");
    speakers_.enrolling = false;
    co_return speakersDocument();
}

// Voice clones.

LiveSession::Task<LiveSession::Bytes> LiveSession::checkCloneSample(std::string id, Bytes audio,
                                                                    std::string fileExtension,
                                                                    std::optional<double> start,
                                                                    std::optional<double> end)
{
    if (!co_await resumesOn(strand()))
        co_return co_await enter(&LiveSession::checkCloneSample, std::move(id), std::move(audio),
                                 std::move(fileExtension), start, end);
    if (!speakerStore()->profile(id)) throw ControllerError::badRequest(unknownSpeaker);
    auto file = co_await storeSample(std::move(audio), std::move(fileExtension));
    auto job = [file, start, end] { return prepareCloneSample(file->path(), start, end); };
    auto prepared = co_await offStrand(std::move(job));
    co_return speakerReply(JSON{{"check", prepared.check.dictionary()}});
}

LiveSession::Task<LiveSession::Bytes> LiveSession::cloneSpeakerVoice(std::string id, Bytes audio,
                                                                     std::string fileExtension, bool consent,
                                                                     bool enroll, std::optional<double> start,
                                                                     std::optional<double> end)
{
    if (!co_await resumesOn(strand()))
        co_return co_await enter(&LiveSession::cloneSpeakerVoice, std::move(id), std::move(audio),
                                 std::move(fileExtension), consent, enroll, start, end);
    if (!Edition::allowedStimmklonCreate())
        throw ControllerError::badRequest("Stimmen werden nur im Konto auf " +
                                          std::string(Edition::accountBasis().host()) +
                                          " angelegt; hier nur auswählen.");
    const auto found = speakerStore()->profile(id);
    if (!found) throw ControllerError::badRequest(unknownSpeaker);
    const SpeakerProfile card = *found;
    if (!consent)
        throw ControllerError::badRequest("Ohne Einverständnis kein Klon: bitte bestätigen, dass die Person dem Klonen "
                                          "ihrer Stimme zugestimmt hat.");
    if (speakers_.cloning) throw ControllerError::badRequest("Es wird gerade schon eine Stimme geklont");
    speakers_.cloning = true;
    ClearOnExit clearCloning{speakers_.cloning};
    auto file = co_await storeSample(std::move(audio), std::move(fileExtension));

    if (enroll) {
        if (speakers_.enrolling) throw ControllerError::badRequest(alreadyEnrolling);
        speakers_.enrolling = true;
        ClearOnExit clearEnrolling{speakers_.enrolling};
        std::vector<float> samples;
        try {
            auto job = [file] { return SpeakerEmbedder::decodeAudioFile(file->path(), 300, 16000); };
            samples = co_await offStrand(std::move(job));
        } catch (const SpeakerError& e) {
            throw ControllerError::badRequest(e.what());
        }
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
        if (e.kind() != ControllerError::Kind::badRequest) throw;
        reply = JSON{{"ok", false}, {"code", "sample"}, {"error", e.what()}};
    }
    file.reset();

    if (prepared && (!prepared->check.ok() || !prepared->wav)) {
        std::string problems;
        for (const auto& p : prepared->check.problems) problems += (problems.empty() ? "" : " ") + p;
        note(LogLevel::warning, "Stimme von „" + card.name + "“ nicht geklont: " + problems);
        reply = JSON{{"ok", false}, {"code", "sample"}, {"error", problems}, {"check", prepared->check.dictionary()}};
    } else if (prepared) {
        const double at = now();
        const std::string date = text::formatGermanDate(at, "dd.MM.yyyy");
        const std::string voiceName = std::string(text::prefixGraphemes(card.name + " (Kelvane)", 100));
        const auto seconds = std::llround(prepared->check.usedSeconds);
        const std::string description = "Angelegt von Kelvane Live Translation am " + date + " (Sprecherkarte " +
                                        card.id + ", " + std::to_string(seconds) +
                                        " s Sample). Einverständnis der Person bestätigt am " + date + ".";
        std::map<std::string, std::string> labels{{"app", "kelvane-live"}, {"card", card.id}, {"language", "de"}};
        if (card.gender == "male" || card.gender == "female") labels["gender"] = card.gender;
        const std::optional<std::string> key = co_await elevenLabsKey();
        const ElevenVoiceClone client(key, config_.elevenLabsBaseURL);
        std::optional<std::string> voiceID;
        std::optional<ElevenVoiceClone::Failure> failure;
        try {
            voiceID = co_await client.add(voiceName, description, labels, std::move(*prepared->wav));
        } catch (const ElevenVoiceClone::Failure& f) {
            failure = f;
        }
        if (failure) {
            std::string message = failure->message();
            if (failure->code() == "quota") {
                if (auto slots = co_await client.voiceSlots())
                    message += " Belegt: " + std::to_string(slots->first) + " von " + std::to_string(slots->second) +
                               " Stimmplätzen.";
            }
            note(LogLevel::warning,
                 "Stimme von „" + card.name + "“ nicht geklont: " + message + " (" + failure->status() + ")");
            reply = JSON{
                {"ok", false}, {"code", failure->code()}, {"error", message}, {"check", prepared->check.dictionary()}};
        } else {
            std::optional<WriteError> unsaved;
            try {
                cloneLedger()->add(AppVoiceClone{*voiceID, card.id, voiceName, at, at, prepared->check.usedSeconds});
            } catch (const WriteError& e) {
                unsaved = e;
            }
            if (unsaved) {
                // Only the ledger proves that the voice is ours to delete: a voice it does not
                // hold after a restart would stay in the account for good. It goes again, and
                // the caller hears why.
                std::optional<std::string> left;
                try {
                    co_await client.remove(*voiceID);
                } catch (const ElevenVoiceClone::Failure& f) {
                    left = f.message();
                }
                note(LogLevel::error, "Stimme von „" + card.name + "“ nicht geklont: " + unsaved->what() +
                                          (left ? "; die Stimme bleibt bei ElevenLabs (" + *left + ")" : ""));
                throw *unsaved;
            }
            speakerStore()->setClone(card.id, *voiceID, at);
            speakers_.elevenNames[*voiceID] = voiceName;
            if (auto director = voices_.director) director->setElevenNames(speakers_.elevenNames);
            note(LogLevel::info, "Stimme von „" + card.name + "“ geklont (ElevenLabs, " + std::to_string(seconds) +
                                     " s Sample) und der Karte zugewiesen");
            updateVoiceContext("Klon");
            reply =
                JSON{{"ok", true}, {"voiceID", *voiceID}, {"name", voiceName}, {"check", prepared->check.dictionary()}};
        }
    }
    JSON doc = JSON::parse(speakersDocument(), nullptr, false);
    if (!doc.is_object()) doc = JSON::object();
    doc["clone"] = std::move(reply);
    co_return speakerReply(doc);
}

LiveSession::Task<LiveSession::Bytes> LiveSession::deleteSpeakerClone(std::string id, std::string voiceID)
{
    if (!co_await resumesOn(strand()))
        co_return co_await enter(&LiveSession::deleteSpeakerClone, std::move(id), std::move(voiceID));
    const auto card = speakerStore()->profile(id);
    if (!card) throw ControllerError::badRequest(unknownSpeaker);
    const auto entry = cloneLedger()->entry(voiceID);
    // Only the ledger proves that a voice is ours to delete; the account is not asked.
    if (!entry || entry->cardID != card->id)
        throw ControllerError::badRequest(
            "Nur Stimmen, die die App selbst für diese Karte angelegt hat, können hier gelöscht werden.");
    const std::optional<std::string> key = co_await elevenLabsKey();
    const ElevenVoiceClone client(key, config_.elevenLabsBaseURL);
    std::optional<std::string> failure;
    try {
        co_await client.remove(voiceID);
    } catch (const ElevenVoiceClone::Failure& f) {
        failure = f.message();
    }
    if (failure) throw ControllerError::unavailable(*failure);
    cloneLedger()->remove(voiceID);
    if (auto now = speakerStore()->profile(id); now && now->elevenVoiceID == voiceID)
        speakerStore()->setClone(id, "", now->cloneConsentAt);
    note(LogLevel::info, "Klon „" + entry->name + "“ bei ElevenLabs gelöscht");
    updateVoiceContext("Klon gelöscht");
    co_return speakersDocument();
}

} // namespace kelvane
