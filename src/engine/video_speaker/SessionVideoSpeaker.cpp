// Speaker recognition from the stage picture: starting and stopping it with the service, its
// settings and their effects, the status snapshot, the preview with its face boxes, and the
// inputs (an NDI receiver, or the configuration's picture source). The picture loop is in
// SessionVideoSpeakerLoop.cpp.

#include "engine/video_speaker/SessionVideoSpeaker.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/ClaudeVideoSpeaker.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoDetection.hpp"
#include "core/speakers/VideoPreviewFrame.hpp"
#include "core/translation/ClaudeAPI.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/seam/StrandReturn.hpp"
#include "platform/ndi/NDIInput.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Runs the key provider that makeClient() takes from ServiceKeys when the configuration gives no
// key function of its own.
asio::thread_pool& videoKeyPool()
{
    // Made on first use and never deleted, so no static destructor joins its thread at exit.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// JPEG coding and face detection of the preview: never on the strand.
asio::thread_pool& videoPreviewPool()
{
    // A single thread, so the pictures of several askers are coded one after the other.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// Seconds on the host's clock, counted from the end of one face search to the start of the next.
constexpr double videoPreviewFaceInterval = 0.45;
constexpr double videoPreviewFaceMinWidth = 0.015;
// Seconds without a request after which the preview's receiver goes. The stopper looks every two
// seconds, so it really ends a little later, up to about 12 s after the last request.
constexpr double videoPreviewIdleSeconds = 10;
constexpr double videoGuestSeconds = 180;

// What the preview pool hands back to the strand. `facesFound` tells a search that found nobody,
// which empties the shown boxes, from no search at all, which leaves the boxes of the last one
// standing.
struct VideoPreviewPicture {
    std::optional<std::string> jpeg;
    std::vector<VideoFaceFrame> faces;
    bool facesFound = false;
};

} // namespace

// std::to_chars gives the shortest text that reads back as the same number, independent of the
// locale: 0.5 stays "0.5", while 1.0 comes out as "1" and gets ".0" added. The search for "e"
// keeps the exponent form free of that suffix.
std::string SessionVideoSpeaker::decimalText(double v)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string out(buffer, error == std::errc() ? end : buffer);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

SessionVideoSpeaker::SessionVideoSpeaker(Host& host, Config config, TaskGroup& tasks, asio::any_io_executor requests,
                                         std::weak_ptr<const void> owner)
    : host_(host), config_(std::move(config)), tasks_(tasks), owner_(std::move(owner)),
      back_(std::make_shared<StrandReturn<asio::any_io_executor>>(tasks.executor()))
{
    // The judge's requests get a task group of their own, so shutdown() can cancel them without
    // touching the other tasks in `tasks_`.
    state_.requestTasks = std::make_unique<TaskGroup>(std::move(requests));
}

// Work on a pool may share `back_` and so outlive the area; closing it here marks the end of the
// area for such late results.
SessionVideoSpeaker::~SessionVideoSpeaker() { back_->close(); }

// document() reads `state_` without a lock, so the strand has to be entered before it is called.
SessionVideoSpeaker::Task<SessionVideoSpeaker::Bytes> SessionVideoSpeaker::videoSpeakerJSON()
{
    KELVANE_ENTER_STRAND(tasks_.executor(), videoSpeakerJSON());
    co_return document();
}

// The text is taken by value because the coroutine may be suspended while it changes to the
// strand, and a reference could dangle by then. What change() throws reaches the caller that
// awaits this.
SessionVideoSpeaker::Task<SessionVideoSpeaker::Bytes> SessionVideoSpeaker::setVideoSpeaker(Bytes json)
{
    KELVANE_ENTER_STRAND(tasks_.executor(), setVideoSpeaker(std::move(json)));
    co_return change(json);
}

SessionVideoSpeaker::Task<std::optional<VideoPreviewFrame>> SessionVideoSpeaker::videoPreview()
{
    KELVANE_ENTER_STRAND(tasks_.executor(), videoPreview());
    co_return co_await preview();
}

// Serves the assertions. An executor that is not exactly this strand type gives no target and
// counts as right, so the area also runs on a plain executor; there the assertions check nothing.
bool SessionVideoSpeaker::onStrand() const
{
    const auto* strand = tasks_.executor().target<asio::strand<asio::any_io_executor>>();
    return !strand || strand->running_in_this_thread();
}

// With the owner already gone the alias owns nothing, so the weak pointer made from it is expired
// and lock() gives null. Callers therefore need only the one test after lock().
SessionVideoSpeaker::Weak SessionVideoSpeaker::weakSelf() const
{
    // An alias of the owner: whoever locks it keeps the host alive as well.
    return std::shared_ptr<SessionVideoSpeaker>(owner_.lock(), const_cast<SessionVideoSpeaker*>(this));
}

std::function<void(const std::string&)> SessionVideoSpeaker::postingLog()
{
    return [weak = weakSelf(), strand = tasks_.executor()](const std::string& text) {
        // Both captures are copies, as the receiver's text need not outlive its call. The area is
        // locked on the strand and not on the receiver's thread; a message that arrives after its
        // end is dropped.
        asio::post(strand, [weak, text] {
            if (auto self = weak.lock()) self->host_.note(LogLevel::info, text);
        });
    };
}

// A judge given by the configuration wins over everything. Otherwise the client is built with the
// model set at this moment, which is why settingsChanged() builds another when the model changes.
std::shared_ptr<VideoSpeakerClient> SessionVideoSpeaker::makeClient()
{
    if (config_.client) return config_.client;
    auto key = config_.key
                   ? config_.key
                   : ServiceKeys::shared().keyProvider(ServiceKeys::Kind::claude, videoKeyPool().get_executor());
    const std::string base = config_.baseURL.empty() ? std::string(ClaudeAPI::defaultBaseURL) : config_.baseURL;
    return std::make_shared<ClaudeVideoSpeaker>(host_.settings().videoSpeaker.model, base, std::move(key),
                                                HTTPClient{});
}

// Order matters: the reset comes first, since it would wipe the client and the arming set after
// it. The judge is armed before the loop starts, so the first round already has a reason to ask.
void SessionVideoSpeaker::start()
{
    assert(onStrand());
    auto& v = state_;
    v.reset();
    // Made even when recognition is off, so that status() need not build one each time and a later
    // switching on finds it.
    v.client = makeClient();
    const auto& s = host_.settings().videoSpeaker;
    if (!s.enabled) return;
    v.arming.arm(VideoArming::Reason::start, host_.now());
    openInput();
    startLoop();
    host_.note(LogLevel::info, "Sprecher über das Bild an: Quelle „" + s.ndiSource + "“, Modus " + s.mode);
}

// Does nothing when an input is open already, when no source is chosen, or when the configuration
// supplies the pictures. Safe to call again for that reason, but a change of source must drop the
// old input first, as settingsChanged() does.
void SessionVideoSpeaker::openInput()
{
    assert(onStrand());
    auto& v = state_;
    const auto& s = host_.settings().videoSpeaker;
    if (v.videoInput || s.ndiSource.empty() || config_.pictures) return;
    if (v.videoPreviewInput && v.videoPreviewInput->sourceName() == s.ndiSource) {
        // One receiver per source: recognition takes the preview's over.
        v.videoInput = std::exchange(v.videoPreviewInput, nullptr);
        // The preview no longer owns a receiver, so its sleeping stopper has to end: it finds a
        // newer generation and returns. With the flag cleared, preview() can start a fresh stopper
        // later.
        v.videoPreviewStopper = false;
        ++v.previewStopperGeneration;
        v.videoInput->setCrop(s.crop);
        // preview() had opened this receiver with the analysis off. It is running already, so
        // there is no start() on this path.
        v.videoInput->setAnalysis(true);
        return;
    }
    // What is left here is at most a preview of another source, which would show the wrong picture
    // from now on.
    stopPreview();
    v.videoInput = NDIVideoInput::create(s.ndiSource, postingLog());
    v.videoInput->setCrop(s.crop);
    v.videoInput->start();
}

// The flag keeps a second loop from starting beside the first, so callers need not check. The loop
// takes along the generation it was started with.
void SessionVideoSpeaker::startLoop()
{
    assert(onStrand());
    auto& v = state_;
    if (v.loop) return;
    v.loop = true;
    tasks_.spawn(runLoop(weakSelf(), v.loopGeneration), "Sprecher über das Bild");
}

// Ends recognition only: a preview stays open, since preview() also works without a live service.
// The current person stays in the state too, until the next start() resets it.
void SessionVideoSpeaker::stop()
{
    assert(onStrand());
    auto& v = state_;
    v.loop = false;
    // A stop followed at once by a start sets the flag back to true, so the flag alone could not
    // tell the old loop that it is over; the changed number can.
    ++v.loopGeneration;
    if (auto input = std::exchange(v.videoInput, nullptr)) input->stop();
    v.recent.clear();
    v.refCurrent.reset();
    v.refPrevious.reset();
}

void SessionVideoSpeaker::shutdown()
{
    assert(onStrand());
    stop();
    stopPreview();
    state_.requestTasks->cancelAll();
}

// Can be called with no preview open; it then only resets the flag and outdates a stopper that may
// still sleep.
void SessionVideoSpeaker::stopPreview()
{
    assert(onStrand());
    auto& v = state_;
    v.videoPreviewStopper = false;
    ++v.previewStopperGeneration;
    if (auto input = std::exchange(v.videoPreviewInput, nullptr)) input->stop();
}

// Expects the new settings to be stored already: it reads them from the host and compares them
// with `old`, so each part reacts only to what really changed.
void SessionVideoSpeaker::settingsChanged(const VideoSpeakerSettings& old)
{
    assert(onStrand());
    auto& v = state_;
    const auto s = host_.settings().videoSpeaker;
    host_.note(LogLevel::info, std::string("Sprecher über das Bild: ") + (s.enabled ? "an" : "aus") + ", Modus " +
                                   s.mode + ", Takt " + decimalText(s.pacer) + " s, Ton-Stimmwahl " +
                                   (s.audioStimmwahl ? "an" : "aus"));
    // A judge from the configuration is kept, whatever model is set.
    if (s.model != old.model && !config_.client) v.client = makeClient();
    // The input belongs to one source, so either change closes it. If only the source changed
    // during a live service, the loop runs on and startLoop() returns at once, while openInput()
    // opens the new receiver. Without a live service nothing is opened; start() does that later.
    if (s.enabled != old.enabled || s.ndiSource != old.ndiSource) {
        if (auto input = std::exchange(v.videoInput, nullptr)) input->stop();
        if (host_.live() && s.enabled) {
            if (!v.client) v.client = makeClient();
            v.arming.arm(VideoArming::Reason::start, host_.now());
            openInput();
            startLoop();
        } else if (!s.enabled) {
            v.loop = false;
            ++v.loopGeneration;
        }
    }
    if (s.audioStimmwahl != old.audioStimmwahl)
        host_.updateVoiceContext(s.audioStimmwahl ? "Ton-Stimmwahl an" : "Ton-Stimmwahl aus", std::nullopt);
    if (!(s.crop == old.crop)) {
        if (v.videoInput) v.videoInput->setCrop(s.crop);
        if (v.videoPreviewInput) v.videoPreviewInput->setCrop(s.crop);
        // Face checks start afresh for the new crop. A check that still holds the old watcher
        // keeps it alive through its shared pointer.
        v.faces = std::make_shared<FaceWatcher>();
        if (s.crop.isFull()) {
            host_.note(LogLevel::info, "Sprecher über das Bild: Ausschnitt ganzes Bild");
        } else {
            char line[160];
            std::snprintf(line, sizeof line, "Sprecher über das Bild: Ausschnitt x %.1f %%, y %.1f %%, %.1f × %.1f %%",
                          s.crop.x, s.crop.y, s.crop.b, s.crop.h);
            host_.note(LogLevel::info, line);
        }
    }
    // Comes after openInput(), which may have taken over a preview of the new source. A preview
    // that shows the new source already stays open; any other is closed, and the next preview()
    // opens the right one.
    if (s.ndiSource != old.ndiSource && (!v.videoPreviewInput || v.videoPreviewInput->sourceName() != s.ndiSource))
        stopPreview();
}

std::string SessionVideoSpeaker::document()
{
    JSON document = JSON::object();
    document["settings"] = host_.settings().videoSpeaker.dictionary();
    // A status that cannot be encoded costs only its own member; the page still gets the settings.
    try {
        document["status"] = json::encode(status());
    } catch (const std::exception& e) {
        host_.note(LogLevel::warning, std::string("Sprecher über das Bild: Status nicht lesbar: ") + e.what());
    }
    document["ndiAvailable"] = NDIVideoInput::isAvailable();
    // dump() throws on text that is not valid UTF-8; the caller then gets an empty object instead
    // of an exception.
    try {
        return document.dump();
    } catch (const JSON::exception&) {
        return "{}";
    }
}

std::string SessionVideoSpeaker::change(const std::string& json)
{
    assert(onStrand());
    // Parsing without exceptions yields a discarded value for broken text. That is no object
    // either, so broken JSON and, say, an array end in the same error.
    const JSON change = JSON::parse(json, nullptr, false);
    if (!change.is_object()) throw ControllerError::badRequest("JSON-Objekt erwartet");
    const VideoSpeakerSettings old = host_.settings().videoSpeaker;
    // The change is applied to a copy, so a wrong value after some good ones leaves the settings
    // in force untouched.
    VideoSpeakerSettings next = old;
    if (!next.apply(change)) throw ControllerError::badRequest("ungültiger Wert");
    // Without a real difference nothing is saved, logged or armed anew.
    if (next == old) return document();
    // Asked for by a page or the window, which show the failure; nothing changes then.
    host_.storeSettings([&next](AppSettings& s) { s.videoSpeaker = next; });
    settingsChanged(old);
    return document();
}

// Takes the newest picture on the strand, codes it and looks for faces on the preview pool, then
// stores the faces back on the strand. Answers nothing when there is no picture yet or it cannot
// be coded.
SessionVideoSpeaker::Task<std::optional<VideoPreviewFrame>> SessionVideoSpeaker::preview()
{
    assert(onStrand());
    std::optional<VideoPreviewFrame> none;
    auto& v = state_;
    const auto s = host_.settings().videoSpeaker;
    std::shared_ptr<const VideoFrame> picture;
    int sourceWidth = 0, sourceHeight = 0;
    if (config_.pictures) {
        auto provided = config_.pictures();
        if (!provided || !provided->image) co_return none;
        picture = provided->image;
        sourceWidth = picture->width;
        sourceHeight = picture->height;
    } else {
        if (s.ndiSource.empty() || !NDIVideoInput::isAvailable()) co_return none;
        // While recognition has a receiver the preview borrows it, and neither the idle time nor
        // the stopper applies.
        NDIVideoInputPtr input = v.videoInput;
        if (!input) {
            if (v.videoPreviewInput && v.videoPreviewInput->sourceName() != s.ndiSource) stopPreview();
            if (!v.videoPreviewInput) {
                v.videoPreviewInput = NDIVideoInput::create(s.ndiSource, postingLog());
                v.videoPreviewInput->setAnalysis(false);
                v.videoPreviewInput->setCrop(s.crop);
                v.videoPreviewInput->start();
            }
            input = v.videoPreviewInput;
            // Noted before it is known whether a picture has come, so a page that keeps asking a
            // slow source does not lose the receiver.
            v.videoPreviewAsked = host_.now();
            if (!v.videoPreviewStopper) {
                v.videoPreviewStopper = true;
                tasks_.spawn(runPreviewStopper(weakSelf(), v.previewStopperGeneration), "Vorschau des Bildes");
            }
        }
        auto frame = input->preview();
        if (!frame || !frame->image) co_return none;
        picture = frame->image;
        sourceWidth = frame->sourceWidth;
        sourceHeight = frame->sourceHeight;
    }

    // Faces are looked for at most every 0.45 s, however often the page asks.
    const bool findFaces = s.enabled && host_.now() - v.previewFacesT >= videoPreviewFaceInterval;
    if (!s.enabled) {
        v.previewFaces.clear();
        v.previewFacesT = 0;
    }
    // The closure must stay a named local: a lambda coroutine reads its captures from the closure
    // object, which has to live until the work is done. The captured pointer keeps the picture
    // alive on the pool.
    auto work = [picture, findFaces]() -> Task<VideoPreviewPicture> {
        VideoPreviewPicture out;
        out.jpeg = VideoFrameJPEG::encode(*picture, NDIVideoInput::previewWidth, 0.7);
        if (out.jpeg && findFaces) {
            // Searched in the coded JPEG, the very picture the page draws the boxes on.
            out.faces = FaceWatcher::frame(*out.jpeg, videoPreviewFaceMinWidth);
            out.facesFound = true;
        }
        co_return out;
    };
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = asio::co_spawn(videoPreviewPool(), work(), asio::use_awaitable);
    VideoPreviewPicture made = co_await std::move(step);
    if (!made.jpeg) co_return none;
    // The strand was free during the work, so recognition may have been switched off meanwhile;
    // the settings are read again and faces found too late are dropped.
    if (made.facesFound && host_.settings().videoSpeaker.enabled) {
        v.previewFacesT = host_.now();
        v.previewFaces = std::move(made.faces);
    }
    VideoPreviewFrame previewFrame;
    // Without a new search these are the boxes of the last one, so they do not flicker between
    // searches.
    previewFrame.faces = previewFaces();
    previewFrame.jpeg = std::move(*made.jpeg);
    previewFrame.width = sourceWidth;
    previewFrame.height = sourceHeight;
    co_return previewFrame;
}

// Closes the preview's receiver once nobody asks any more. It works on a weak pointer, and the
// generation tells it when its receiver was stopped or taken over.
SessionVideoSpeaker::Task<void> SessionVideoSpeaker::runPreviewStopper(Weak weak, std::uint64_t generation)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            asio::steady_timer timer(self->tasks_.executor());
            timer.expires_after(std::chrono::seconds(2));
            // Let go before the wait; otherwise the sleeping task would hold the session alive for
            // up to two seconds.
            self.reset();
            co_await timer.async_wait(asio::use_awaitable);
        }
        auto self = weak.lock();
        if (!self) co_return;
        auto& v = self->state_;
        if (v.previewStopperGeneration != generation) co_return;
        // With the last request at 100 s, a look at 109 s goes on waiting and the one at 111 s
        // closes the receiver.
        if (self->host_.now() - v.videoPreviewAsked > videoPreviewIdleSeconds) {
            self->stopPreview();
            co_return;
        }
    }
}

// The faces of the latest preview; preview() looks for them off the strand, at most
// every 0.45 s.
std::vector<VideoFaceFrame> SessionVideoSpeaker::previewFaces()
{
    assert(onStrand());
    auto& v = state_;
    if (!host_.settings().videoSpeaker.enabled) {
        v.previewFaces.clear();
        v.previewFacesT = 0;
    }
    return v.previewFaces;
}

// Why the judge should be asked at `t`; an empty list means it is at rest. Mode "aus" overrides
// even an active arming, and "dauernd" needs none. As an example for "gast": with person 1 as the
// first and person 2 without a card since 50 s, the reason holds at 229 s and is gone at 230 s.
std::vector<std::string> SessionVideoSpeaker::reasons(double t)
{
    assert(onStrand());
    auto& v = state_;
    const auto& s = host_.settings().videoSpeaker;
    if (s.mode == "aus") return {};
    if (s.mode == "dauernd") return {"dauernd"};
    std::vector<std::string> out;
    for (auto g : v.arming.active(t)) out.emplace_back(VideoArming::name(g));
    // A person other than the first, without a card, keeps the judge armed for three minutes.
    if (s.guestSharp && v.current && (!v.baseNr || v.current->nr != *v.baseNr) && !v.current->card &&
        t - v.currentSince < videoGuestSeconds)
        out.emplace_back("gast");
    return out;
}

// Gives nothing for no id and also for a card that is no longer in the store.
std::optional<std::string> SessionVideoSpeaker::cardsName(const std::optional<std::string>& id)
{
    if (!id) return std::nullopt;
    if (auto card = host_.speakerStore().profile(*id)) return card->name;
    return std::nullopt;
}

std::string SessionVideoSpeaker::describe(const std::optional<VideoPerson>& person)
{
    if (!person) return "–";
    std::string out = "Person " + std::to_string(person->nr) + " (" + person->gender + ")";
    // A card that has left the store is shown by its id, so the line still says that there was
    // one.
    if (person->card) out += " · " + cardsName(person->card).value_or(*person->card);
    return out;
}

// The size of the whole source picture, before the crop; a width of 0 means it is not known yet.
// The configuration's source is asked first, then recognition's receiver, and the preview's when
// that one has no size so far.
std::pair<int, int> SessionVideoSpeaker::sourceSize()
{
    auto& v = state_;
    if (config_.pictures) {
        if (auto provided = config_.pictures(); provided && provided->image)
            return {provided->image->width, provided->image->height};
    }
    if (v.videoInput && v.videoInput->sourceSize().first > 0) return v.videoInput->sourceSize();
    if (v.videoPreviewInput) return v.videoPreviewInput->sourceSize();
    return {0, 0};
}

// A limit of 0 or less means no limit. Reaching it exactly counts: 5 USD spent at a limit of 5 is
// enough.
bool SessionVideoSpeaker::costsLimitReached()
{
    const double limit = host_.settings().videoSpeaker.costsLimitUSD;
    return limit > 0 && state_.usd >= limit;
}

std::vector<SpeakerCardsChoice::Card> SessionVideoSpeaker::cards()
{
    std::vector<SpeakerCardsChoice::Card> out;
    for (const auto& card : host_.speakerStore().profiles()) out.push_back({card.id, card.name, card.gender});
    return out;
}

VideoSpeakerStatus SessionVideoSpeaker::status()
{
    assert(onStrand());
    auto& v = state_;
    const auto s = host_.settings().videoSpeaker;
    const double t = host_.now();
    VideoSpeakerStatus status;
    status.enabled = s.enabled;
    status.mode = s.mode;
    status.source = s.ndiSource;
    status.audioStimmwahl = s.audioStimmwahl;
    // "fehlt" appears only when recognition is on, has no receiver and NDI is not available;
    // switched off, the same machine reports "aus".
    if (config_.pictures)
        status.picture = s.enabled && host_.live() ? "empfaengt" : "aus";
    else if (v.videoInput)
        status.picture = v.videoInput->state();
    else
        status.picture = !s.enabled || NDIVideoInput::isAvailable() ? "aus" : "fehlt";
    if (v.videoInput) {
        if (auto latest = v.videoInput->latest()) {
            status.pictureWidth = latest->sourceWidth;
            status.pictureHeight = latest->sourceHeight;
        }
        status.pictureFps = std::round(v.videoInput->fps() * 10) / 10;
    }
    // Outside a live service the list stays empty, so `sharp` is false even if an arming has not
    // run out.
    if (s.enabled && host_.live()) status.reasons = reasons(t);
    status.sharp = !status.reasons.empty();
    if (v.current) {
        status.speaker = describe(v.current);
        status.gender = v.current->gender;
        status.card = cardsName(v.current->card);
    }
    status.requestCount = v.requests;
    status.error = v.errors;
    status.running = v.inflight;
    if (!v.latencies.empty()) {
        // Sorted as a copy, because the state keeps the values in their own order.
        std::vector<double> sorted(v.latencies.begin(), v.latencies.end());
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        // Seconds become milliseconds. For an even count this takes the upper of the two middle
        // values: with four latencies the one at index 2.
        status.latencyMedianMs = static_cast<std::int64_t>(sorted[n / 2] * 1000);
        // With 20 latencies this is index 18, with 10 index 9, the largest; the minimum keeps the
        // index inside the list.
        status.latencyP90Ms =
            static_cast<std::int64_t>(sorted[std::min(n - 1, static_cast<std::size_t>(n * 0.9))] * 1000);
    }
    status.textRequests = v.textRequests;
    status.usd = std::round(v.usd * 10000) / 10000;
    // Compares the exact sum and not the rounded one above, so it agrees with costsLimitReached().
    status.costsLimitReached = s.costsLimitUSD > 0 && v.usd >= s.costsLimitUSD;
    status.faceTrigger = v.faceTriggers;
    if (!v.faceMs.empty()) {
        std::vector<double> sorted(v.faceMs.begin(), v.faceMs.end());
        std::sort(sorted.begin(), sorted.end());
        status.faceMs = static_cast<std::int64_t>(sorted[sorted.size() / 2]);
    }
    status.switchover.assign(v.switches.begin(), v.switches.end());
    // Before the first start there is no client; one made for this answer alone can still say
    // whether the judge is available, and it is not kept.
    auto client = v.client ? v.client : makeClient();
    status.available = client && client->isAvailable();
    status.now = t;
    // Has to follow the reasons, since it reads `status.sharp`.
    fillDetection(status);
    const auto [width, height] = sourceSize();
    if (width >= 1) {
        status.cropWidthPx = s.crop.widthPixel(width);
        status.cropZuKlein = *status.cropWidthPx < VideoCrop::mindestWidth;
        // Only fills a gap: a size from recognition's latest picture is kept.
        if (status.pictureWidth == 0) {
            status.pictureWidth = width;
            status.pictureHeight = height;
        }
    }
    return status;
}

void SessionVideoSpeaker::fillDetection(VideoSpeakerStatus& status)
{
    auto& v = state_;
    const auto& s = host_.settings().videoSpeaker;
    if (!s.enabled) return;
    const double t = host_.now();
    const std::vector<VideoFaceFrame>* faces = nullptr;
    std::optional<double> age;
    const double previewAge = t - v.previewFacesT, checkAge = t - v.analysisFacesT;
    // A time of 0 means that no search has been made. Of the two sources the fresher counts, the
    // preview on a tie: at 100 s, preview faces from 99 s win over checked ones from 98 s.
    if (v.previewFacesT > 0 && (v.analysisFacesT <= 0 || previewAge <= checkAge)) {
        faces = &v.previewFaces;
        age = previewAge;
    } else if (v.analysisFacesT > 0) {
        faces = &v.analysisFaces;
        age = checkAge;
    }
    // Boxes that are too old are not shown, but their count and age still go into the detection
    // below, which gets the age to judge by.
    if (faces && *age <= VideoDetection::faceValid) status.faces = *faces;
    std::optional<int> inside;
    if (faces)
        inside = static_cast<int>(
            std::count_if(faces->begin(), faces->end(), [&](const auto& f) { return s.crop.contains(f); }));
    // A picture function counts as a present picture even when it has none to give at the moment.
    bool pictureDa = false;
    if (config_.pictures)
        pictureDa = true;
    else if (auto input = v.videoInput ? v.videoInput : v.videoPreviewInput)
        pictureDa = input->state() == "empfaengt";
    std::optional<double> verdictAlter;
    std::optional<std::string_view> verdictPicture;
    if (v.lastVerdict) {
        verdictAlter = t - v.lastVerdict->t;
        verdictPicture = v.lastVerdict->picture;
    }
    // The first argument can be a plain true because the method has returned already when
    // recognition is off. The view of the verdict's picture points into `state_`, which does not
    // change during the call.
    status.detection = VideoDetection::state(true, pictureDa, status.sharp, inside, age, verdictAlter, verdictPicture);
    if (status.detection == "erkannt") {
        // A raster text that cannot be read counts as the whole picture.
        const VideoRaster raster = VideoRaster::parse(s.raster).value_or(VideoRaster::whole);
        if (auto tile = s.crop.speakerTile(raster)) status.speakerTile = *tile;
    }
    // Only a verdict that names a gender is reported; after any other the fields keep their
    // defaults, though its age and picture have gone into the detection above.
    if (v.lastVerdict && (v.lastVerdict->gender == "m" || v.lastVerdict->gender == "w")) {
        status.verdictGender = v.lastVerdict->gender;
        status.verdictConfidence = std::round(v.lastVerdict->confidence * 100) / 100;
        status.verdictT = v.lastVerdict->t;
    }
    if (v.lastDecision) {
        status.decisionText = v.lastDecision->text;
        status.decisionT = v.lastDecision->t;
    }
}

} // namespace kelvane
