// Speaker recognition from the stage picture: starting and stopping it with the service, its
// settings and their effects, the status snapshot, the preview with its face boxes, and the
// inputs (an NDI receiver, or the configuration's picture source).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "core/secrets/Dienste.hpp"
#include "core/speakers/ClaudeVideoSprecher.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoErkennung.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/JSON.hpp"
#include "engine/LiveSession.hpp"
#include "engine/VideoSprecherRuntime.hpp"
#include "platform/ndi/NDIInput.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

asio::thread_pool& videoKeyPool()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// JPEG coding and face detection of the preview: never on the strand.
asio::thread_pool& videoPreviewPool()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

constexpr double videoPreviewFaceInterval = 0.45;
constexpr double videoPreviewFaceMinWidth = 0.015;
constexpr double videoPreviewIdleSeconds = 10;
constexpr double videoGuestSeconds = 180;

// "0.5", "1.0", "5.0": the shortest form with at least one digit after the point.
std::string videoDecimal(double v)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string out(buffer, error == std::errc() ? end : buffer);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

struct VideoPreviewPicture {
    std::optional<std::string> jpeg;
    std::vector<VideoGesichtRahmen> faces;
    bool facesFound = false;
};

} // namespace

VideoSprecherRuntime& LiveSession::videoRuntime()
{
    if (!video_) {
        video_ = std::make_shared<VideoSprecherRuntime>();
        video_->requestTasks = std::make_unique<TaskGroup>(strand_.get_inner_executor());
    }
    return *video_;
}

std::shared_ptr<VideoSprecherClient> LiveSession::makeVideoClient()
{
    if (config_.videoSprecherClient) return config_.videoSprecherClient;
    auto key = config_.videoSprecherKey
                   ? config_.videoSprecherKey
                   : Dienste::shared().keyProvider(Dienste::Art::claude, videoKeyPool().get_executor());
    const std::string base =
        config_.videoSprecherBaseURL.empty() ? std::string(ClaudeAPI::defaultBaseURL) : config_.videoSprecherBaseURL;
    return std::make_shared<ClaudeVideoSprecher>(settings().videoSprecher.model, base, std::move(key), HTTPClient{});
}

void LiveSession::startVideoSprecher()
{
    assertOnStrand();
    auto& v = videoRuntime();
    v.reset();
    v.client = makeVideoClient();
    const auto& s = settings().videoSprecher;
    if (!s.enabled) return;
    v.arming.arm(VideoArming::Grund::start, now());
    openVideoInput();
    startVideoLoop();
    note(LogLevel::info, "Sprecher über das Bild an: Quelle „" + s.ndiSource + "“, Modus " + s.modus);
}

void LiveSession::openVideoInput()
{
    assertOnStrand();
    auto& v = videoRuntime();
    const auto& s = settings().videoSprecher;
    if (v.videoInput || s.ndiSource.empty() || config_.videoFrameProvider) return;
    if (v.videoPreviewInput && v.videoPreviewInput->sourceName() == s.ndiSource) {
        // One receiver per source: recognition takes the preview's over.
        v.videoInput = std::exchange(v.videoPreviewInput, nullptr);
        v.videoPreviewStopper = false;
        ++v.previewStopperGeneration;
        v.videoInput->setAusschnitt(s.ausschnitt);
        v.videoInput->setAnalyse(true);
        return;
    }
    stopVideoPreview();
    v.videoInput = NDIVideoInput::create(s.ndiSource, postingLog(LogLevel::info));
    v.videoInput->setAusschnitt(s.ausschnitt);
    v.videoInput->start();
}

void LiveSession::startVideoLoop()
{
    assertOnStrand();
    auto& v = videoRuntime();
    if (v.loop) return;
    v.loop = true;
    tasks_.spawn(runVideoLoop(weak_from_this(), v.loopGeneration), "Sprecher über das Bild");
}

void LiveSession::stopVideoSprecher()
{
    assertOnStrand();
    auto& v = videoRuntime();
    v.loop = false;
    ++v.loopGeneration;
    if (auto input = std::exchange(v.videoInput, nullptr)) input->stop();
    v.recent.clear();
    v.refCurrent.reset();
    v.refPrevious.reset();
}

void LiveSession::stopVideoPreview()
{
    assertOnStrand();
    auto& v = videoRuntime();
    v.videoPreviewStopper = false;
    ++v.previewStopperGeneration;
    if (auto input = std::exchange(v.videoPreviewInput, nullptr)) input->stop();
}

void LiveSession::videoSprecherSettingsChanged(const VideoSprecherSettings& old)
{
    assertOnStrand();
    auto& v = videoRuntime();
    const auto s = settings().videoSprecher;
    note(LogLevel::info, std::string("Sprecher über das Bild: ") + (s.enabled ? "an" : "aus") + ", Modus " + s.modus +
                             ", Takt " + videoDecimal(s.takt) + " s, Ton-Stimmwahl " + (s.tonStimmwahl ? "an" : "aus"));
    if (s.model != old.model && !config_.videoSprecherClient) v.client = makeVideoClient();
    if (s.enabled != old.enabled || s.ndiSource != old.ndiSource) {
        if (auto input = std::exchange(v.videoInput, nullptr)) input->stop();
        if (service_.live && s.enabled) {
            if (!v.client) v.client = makeVideoClient();
            v.arming.arm(VideoArming::Grund::start, now());
            openVideoInput();
            startVideoLoop();
        } else if (!s.enabled) {
            v.loop = false;
            ++v.loopGeneration;
        }
    }
    if (s.tonStimmwahl != old.tonStimmwahl)
        updateVoiceContext(s.tonStimmwahl ? "Ton-Stimmwahl an" : "Ton-Stimmwahl aus");
    if (!(s.ausschnitt == old.ausschnitt)) {
        if (v.videoInput) v.videoInput->setAusschnitt(s.ausschnitt);
        if (v.videoPreviewInput) v.videoPreviewInput->setAusschnitt(s.ausschnitt);
        v.faces = std::make_shared<FaceWatcher>();
        if (s.ausschnitt.istVoll()) {
            note(LogLevel::info, "Sprecher über das Bild: Ausschnitt ganzes Bild");
        } else {
            char line[160];
            std::snprintf(line, sizeof line, "Sprecher über das Bild: Ausschnitt x %.1f %%, y %.1f %%, %.1f × %.1f %%",
                          s.ausschnitt.x, s.ausschnitt.y, s.ausschnitt.b, s.ausschnitt.h);
            note(LogLevel::info, line);
        }
    }
    if (s.ndiSource != old.ndiSource && (!v.videoPreviewInput || v.videoPreviewInput->sourceName() != s.ndiSource))
        stopVideoPreview();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::videoSprecherJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::videoSprecherJSON);
    co_return videoSprecherDocument();
}

std::string LiveSession::videoSprecherDocument()
{
    JSON document = JSON::object();
    document["settings"] = settings().videoSprecher.dictionary();
    try {
        document["status"] = json::encode(videoSprecherStatus());
    } catch (const std::exception& e) {
        note(LogLevel::warning, std::string("Sprecher über das Bild: Status nicht lesbar: ") + e.what());
    }
    document["ndiAvailable"] = NDIVideoInput::isAvailable();
    try {
        return document.dump();
    } catch (const JSON::exception&) {
        return "{}";
    }
}

LiveSession::Task<LiveSession::Bytes> LiveSession::setVideoSprecher(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setVideoSprecher, std::move(json));
    const JSON change = JSON::parse(json, nullptr, false);
    if (!change.is_object()) throw ControllerError::badRequest("JSON-Objekt erwartet");
    const VideoSprecherSettings old = settings().videoSprecher;
    VideoSprecherSettings next = old;
    if (!next.apply(change)) throw ControllerError::badRequest("ungültiger Wert");
    if (next == old) co_return videoSprecherDocument();
    saveSettings([&next](AppSettings& s) { s.videoSprecher = next; });
    videoSprecherSettingsChanged(old);
    co_return videoSprecherDocument();
}

LiveSession::Task<std::optional<VideoVorschauBild>> LiveSession::videoVorschau()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::videoVorschau);
    std::optional<VideoVorschauBild> none;
    auto& v = videoRuntime();
    const auto s = settings().videoSprecher;
    std::shared_ptr<const VideoFrame> picture;
    int sourceWidth = 0, sourceHeight = 0;
    if (config_.videoFrameProvider) {
        auto provided = config_.videoFrameProvider();
        if (!provided || !provided->image) co_return none;
        picture = provided->image;
        sourceWidth = picture->width;
        sourceHeight = picture->height;
    } else {
        if (s.ndiSource.empty() || !NDIVideoInput::isAvailable()) co_return none;
        NDIVideoInputPtr input = v.videoInput;
        if (!input) {
            if (v.videoPreviewInput && v.videoPreviewInput->sourceName() != s.ndiSource) stopVideoPreview();
            if (!v.videoPreviewInput) {
                v.videoPreviewInput = NDIVideoInput::create(s.ndiSource, postingLog(LogLevel::info));
                v.videoPreviewInput->setAnalyse(false);
                v.videoPreviewInput->setAusschnitt(s.ausschnitt);
                v.videoPreviewInput->start();
            }
            input = v.videoPreviewInput;
            v.videoPreviewAsked = now();
            if (!v.videoPreviewStopper) {
                v.videoPreviewStopper = true;
                tasks_.spawn(runVideoPreviewStopper(weak_from_this(), v.previewStopperGeneration),
                             "Vorschau des Bildes");
            }
        }
        auto frame = input->vorschau();
        if (!frame || !frame->image) co_return none;
        picture = frame->image;
        sourceWidth = frame->sourceWidth;
        sourceHeight = frame->sourceHeight;
    }

    // Faces are looked for at most every 0.45 s, however often the page asks.
    const bool findFaces = s.enabled && now() - v.vorschauGesichterT >= videoPreviewFaceInterval;
    if (!s.enabled) {
        v.vorschauGesichter.clear();
        v.vorschauGesichterT = 0;
    }
    auto work = [picture, findFaces]() -> Task<VideoPreviewPicture> {
        VideoPreviewPicture out;
        out.jpeg = VideoFrameJPEG::encode(*picture, NDIVideoInput::previewWidth, 0.7);
        if (out.jpeg && findFaces) {
            out.faces = FaceWatcher::rahmen(*out.jpeg, videoPreviewFaceMinWidth);
            out.facesFound = true;
        }
        co_return out;
    };
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = asio::co_spawn(videoPreviewPool(), work(), asio::use_awaitable);
    VideoPreviewPicture made = co_await std::move(step);
    if (!made.jpeg) co_return none;
    if (made.facesFound && settings().videoSprecher.enabled) {
        v.vorschauGesichterT = now();
        v.vorschauGesichter = std::move(made.faces);
    }
    VideoVorschauBild bild;
    bild.gesichter = previewFaces(*made.jpeg);
    bild.jpeg = std::move(*made.jpeg);
    bild.breite = sourceWidth;
    bild.hoehe = sourceHeight;
    co_return bild;
}

LiveSession::Task<void> LiveSession::runVideoPreviewStopper(std::weak_ptr<LiveSession> weak, std::uint64_t generation)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            asio::steady_timer timer(self->strand_);
            timer.expires_after(std::chrono::seconds(2));
            self.reset();
            co_await timer.async_wait(asio::use_awaitable);
        }
        auto self = weak.lock();
        if (!self) co_return;
        auto& v = self->videoRuntime();
        if (v.previewStopperGeneration != generation) co_return;
        if (self->now() - v.videoPreviewAsked > videoPreviewIdleSeconds) {
            self->stopVideoPreview();
            co_return;
        }
    }
}

// The faces of the latest preview; videoVorschau() looks for them off the strand, at most
// every 0.45 s.
std::vector<VideoGesichtRahmen> LiveSession::previewFaces(const std::string&)
{
    assertOnStrand();
    auto& v = videoRuntime();
    if (!settings().videoSprecher.enabled) {
        v.vorschauGesichter.clear();
        v.vorschauGesichterT = 0;
    }
    return v.vorschauGesichter;
}

std::vector<std::string> LiveSession::videoGruende(double t)
{
    assertOnStrand();
    auto& v = videoRuntime();
    const auto& s = settings().videoSprecher;
    if (s.modus == "aus") return {};
    if (s.modus == "dauernd") return {"dauernd"};
    std::vector<std::string> out;
    for (auto g : v.arming.aktiv(t)) out.emplace_back(VideoArming::name(g));
    // A person other than the first, without a card, keeps the judge armed for three minutes.
    if (s.gastScharf && v.current && (!v.baseNr || v.current->nr != *v.baseNr) && !v.current->karte &&
        t - v.currentSince < videoGuestSeconds)
        out.emplace_back("gast");
    return out;
}

std::optional<std::string> LiveSession::videoKartenName(const std::optional<std::string>& id)
{
    if (!id) return std::nullopt;
    if (auto card = speakerStore()->profile(*id)) return card->name;
    return std::nullopt;
}

std::string LiveSession::describeVideoPerson(const std::optional<VideoPerson>& person)
{
    if (!person) return "–";
    std::string out = "Person " + std::to_string(person->nr) + " (" + person->geschlecht + ")";
    if (person->karte) out += " · " + videoKartenName(person->karte).value_or(*person->karte);
    return out;
}

double LiveSession::audioTime(double wall) const
{
    if (pipeline_.lastChunkWall > 0)
        return std::max(0.0, pipeline_.lastChunkAudioEnd +
                                 (wall - pipeline_.lastChunkWall) * std::max(config_.replaySpeed, 0.01));
    return pipeline_.lastChunkAudioEnd;
}

std::pair<int, int> LiveSession::videoSourceSize()
{
    auto& v = videoRuntime();
    if (config_.videoFrameProvider) {
        if (auto provided = config_.videoFrameProvider(); provided && provided->image)
            return {provided->image->width, provided->image->height};
    }
    if (v.videoInput && v.videoInput->sourceSize().first > 0) return v.videoInput->sourceSize();
    if (v.videoPreviewInput) return v.videoPreviewInput->sourceSize();
    return {0, 0};
}

bool LiveSession::videoKostenGrenzeErreicht()
{
    const double limit = settings().videoSprecher.kostenGrenzeUSD;
    return limit > 0 && videoRuntime().usd >= limit;
}

std::vector<SprecherKartenWahl::Karte> LiveSession::videoKarten()
{
    std::vector<SprecherKartenWahl::Karte> out;
    for (const auto& card : speakerStore()->profiles()) out.push_back({card.id, card.name, card.gender});
    return out;
}

VideoSprecherStatus LiveSession::videoSprecherStatus()
{
    assertOnStrand();
    auto& v = videoRuntime();
    const auto s = settings().videoSprecher;
    const double t = now();
    VideoSprecherStatus status;
    status.enabled = s.enabled;
    status.modus = s.modus;
    status.quelle = s.ndiSource;
    status.tonStimmwahl = s.tonStimmwahl;
    if (config_.videoFrameProvider)
        status.bild = s.enabled && service_.live ? "empfaengt" : "aus";
    else if (v.videoInput)
        status.bild = v.videoInput->state();
    else
        status.bild = !s.enabled || NDIVideoInput::isAvailable() ? "aus" : "fehlt";
    if (v.videoInput) {
        if (auto latest = v.videoInput->latest()) {
            status.bildBreite = latest->sourceWidth;
            status.bildHoehe = latest->sourceHeight;
        }
        status.bildFps = std::round(v.videoInput->fps() * 10) / 10;
    }
    if (s.enabled && service_.live) status.gruende = videoGruende(t);
    status.scharf = !status.gruende.empty();
    if (v.current) {
        status.sprecher = describeVideoPerson(v.current);
        status.geschlecht = v.current->geschlecht;
        status.karte = videoKartenName(v.current->karte);
    }
    status.anfragen = v.requests;
    status.fehler = v.errors;
    status.laufend = v.inflight;
    if (!v.latencies.empty()) {
        std::vector<double> sorted(v.latencies.begin(), v.latencies.end());
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        status.latenzMedianMs = static_cast<std::int64_t>(sorted[n / 2] * 1000);
        status.latenzP90Ms =
            static_cast<std::int64_t>(sorted[std::min(n - 1, static_cast<std::size_t>(n * 0.9))] * 1000);
    }
    status.textAnfragen = v.textRequests;
    status.usd = std::round(v.usd * 10000) / 10000;
    status.kostenGrenzeErreicht = s.kostenGrenzeUSD > 0 && v.usd >= s.kostenGrenzeUSD;
    status.gesichtAusloeser = v.faceTriggers;
    if (!v.faceMs.empty()) {
        std::vector<double> sorted(v.faceMs.begin(), v.faceMs.end());
        std::sort(sorted.begin(), sorted.end());
        status.gesichtMs = static_cast<std::int64_t>(sorted[sorted.size() / 2]);
    }
    status.wechsel.assign(v.switches.begin(), v.switches.end());
    auto client = v.client ? v.client : makeVideoClient();
    status.verfuegbar = client && client->isAvailable();
    status.jetzt = t;
    fillVideoErkennung(status);
    const auto [width, height] = videoSourceSize();
    if (width >= 1) {
        status.ausschnittBreitePx = s.ausschnitt.breitePixel(width);
        status.ausschnittZuKlein = *status.ausschnittBreitePx < VideoAusschnitt::mindestBreite;
        if (status.bildBreite == 0) {
            status.bildBreite = width;
            status.bildHoehe = height;
        }
    }
    return status;
}

void LiveSession::fillVideoErkennung(VideoSprecherStatus& status)
{
    auto& v = videoRuntime();
    const auto& s = settings().videoSprecher;
    if (!s.enabled) return;
    const double t = now();
    const std::vector<VideoGesichtRahmen>* faces = nullptr;
    std::optional<double> age;
    const double previewAge = t - v.vorschauGesichterT, checkAge = t - v.analyseGesichterT;
    if (v.vorschauGesichterT > 0 && (v.analyseGesichterT <= 0 || previewAge <= checkAge)) {
        faces = &v.vorschauGesichter;
        age = previewAge;
    } else if (v.analyseGesichterT > 0) {
        faces = &v.analyseGesichter;
        age = checkAge;
    }
    if (faces && *age <= VideoErkennung::gesichtGueltig) status.gesichter = *faces;
    std::optional<int> inside;
    if (faces)
        inside = static_cast<int>(
            std::count_if(faces->begin(), faces->end(), [&](const auto& f) { return s.ausschnitt.enthaelt(f); }));
    bool bildDa = false;
    if (config_.videoFrameProvider)
        bildDa = true;
    else if (auto input = v.videoInput ? v.videoInput : v.videoPreviewInput)
        bildDa = input->state() == "empfaengt";
    std::optional<double> urteilAlter;
    std::optional<std::string_view> urteilBild;
    if (v.letztesUrteil) {
        urteilAlter = t - v.letztesUrteil->t;
        urteilBild = v.letztesUrteil->bild;
    }
    status.erkennung = VideoErkennung::zustand(true, bildDa, status.scharf, inside, age, urteilAlter, urteilBild);
    if (status.erkennung == "erkannt") {
        const VideoRaster raster = VideoRaster::parse(s.raster).value_or(VideoRaster::ganz);
        if (auto tile = s.ausschnitt.sprecherKachel(raster)) status.sprecherKachel = *tile;
    }
    if (v.letztesUrteil && (v.letztesUrteil->geschlecht == "m" || v.letztesUrteil->geschlecht == "w")) {
        status.urteilGeschlecht = v.letztesUrteil->geschlecht;
        status.urteilSicherheit = std::round(v.letztesUrteil->sicherheit * 100) / 100;
        status.urteilT = v.letztesUrteil->t;
    }
    if (v.letzteEntscheidung) {
        status.entscheidungText = v.letzteEntscheidung->text;
        status.entscheidungT = v.letzteEntscheidung->t;
    }
}

} // namespace kelvane
