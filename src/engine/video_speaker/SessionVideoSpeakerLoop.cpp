// The picture loop of the speaker recognition by picture (SessionVideoSpeaker.hpp): every
// 50 ms the newest picture is checked for a new face and, while a reason to look holds, sent to
// the LLM judge; verdicts vote on the audio time line, and a confirmed change becomes the new
// person, the voice from the hand-over on and the sentences already committed re-stamped. The
// transcript, cues and lower thirds arm the judge and name the coming speaker.

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/records/Cue.hpp"
#include "core/records/Sentence.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/SpeakerTextExpectation.hpp"
#include "core/speakers/VideoDetection.hpp"
#include "core/speakers/VideoVerdict.hpp"
#include "core/util/JSON.hpp"
#include "core/util/TaskGroup.hpp"
#include "engine/seam/StrandReturn.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// One face check at a time, beside the strand.
asio::thread_pool& videoFacePool()
{
    // Allocated once and not deleted, so no static destructor waits for a running check when the
    // process exits.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// JPEG coding of the pictures sent; two, so a slow picture does not hold the next one back.
asio::thread_pool& videoEncodePool()
{
    static auto* pool = new asio::thread_pool(2);
    return *pool;
}

constexpr double videoStaleSeconds = 1.0;
constexpr double videoFaceInterval = 0.5;
constexpr double videoHintSeconds = 60;
constexpr double videoSentenceTolerance = 1.5;
constexpr double videoJPEGQuality = 0.7;

template <class T> void videoKeepNewest(std::deque<T>& list, std::size_t limit)
{
    while (list.size() > limit) list.pop_front();
}

} // namespace

// Way back for coroutines that hold no more than a weak reference. If the session has gone, the
// step is dropped here; otherwise it is posted and gets the session as its argument instead of
// capturing it.
template <class F> void SessionVideoSpeaker::backOnStrand(const Weak& weak, F step)
{
    auto self = weak.lock();
    if (!self) return;
    self->back_->post(weak, std::move(step));
}

// Runs until the session is gone or loopGeneration differs from the number it was started with. A
// loop stopped in its sleep therefore ends when it wakes and does not tick beside its successor.
SessionVideoSpeaker::Task<void> SessionVideoSpeaker::runLoop(Weak weak, std::uint64_t generation)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            asio::steady_timer timer(self->tasks_.executor());
            timer.expires_after(std::chrono::milliseconds(50));
            // The strong reference is given up before the wait; kept, the sleeping loop would hold
            // the session alive.
            self.reset();
            boost::system::error_code ignored;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        auto self = weak.lock();
        if (!self) co_return;
        if (self->state_.loopGeneration != generation) co_return;
        self->tick();
    }
}

// Takes the picture from config_.pictures if that is set, else from the video input, and cuts it
// to the configured crop. The wall time of the source is kept, as the stale check and the audio
// time rest on it. A missing image or a failed cut gives nullopt, and tick() skips the round.
std::optional<SessionVideoSpeaker::Picture> SessionVideoSpeaker::latestPicture()
{
    auto& v = state_;
    const auto& crop = host_.settings().videoSpeaker.crop;
    if (config_.pictures) {
        auto provided = config_.pictures();
        if (!provided || !provided->image) return std::nullopt;
        // A whole picture and a crop of the full frame: no copy.
        if (crop.isFull()) return provided;
        auto cut = VideoFrameCrop::crop(*provided->image, crop);
        if (!cut) return std::nullopt;
        return Picture{std::make_shared<const VideoFrame>(std::move(*cut)), provided->wall};
    }
    if (!v.videoInput) return std::nullopt;
    auto frame = v.videoInput->latest();
    if (!frame || !frame->image) return std::nullopt;
    // A frame the input has already cropped is passed on as it is; cutting it again would take the
    // crop of a crop.
    if (frame->cropped || crop.isFull()) return Picture{frame->image, frame->wall};
    auto cut = VideoFrameCrop::crop(*frame->image, crop);
    if (!cut) return std::nullopt;
    return Picture{std::make_shared<const VideoFrame>(std::move(*cut)), frame->wall};
}

// One round of the loop. The face check comes before the test for reasons, because its result can
// arm the judge while nothing else does. A picture goes out once it has passed the gates in turn:
// a reason, the pacing, a free slot, an available client and the cost limit.
void SessionVideoSpeaker::tick()
{
    assert(onStrand());
    const auto s = host_.settings().videoSpeaker;
    if (!host_.live() || !s.enabled) return;
    auto& v = state_;
    const double t = host_.now();
    auto picture = latestPicture();
    if (!picture) return;
    if (t - picture->wall >= videoStaleSeconds) return;

    // While a check is running no second one is queued, since faceBusy stays set until
    // applyFaceCheck has run on the strand. lastFaceCheck holds the start, so after a check of 0.7
    // s the next one may begin on the following tick.
    if (!v.faceBusy && t - v.lastFaceCheck >= videoFaceInterval) {
        v.lastFaceCheck = t;
        v.faceBusy = true;
        asio::post(videoFacePool(),
                   [weak = weakSelf(), back = back_, faces = v.faces, image = picture->image, wall = picture->wall] {
                       auto result = faces->check(*image, wall);
                       back->post(weak, [result = std::move(result)](SessionVideoSpeaker& self) {
                           self.applyFaceCheck(result.fresh, result.frame, result.seconds);
                       });
                   });
    }

    if (reasons(t).empty()) return;
    // The 0.02 s allows for ticks that come slightly early. With a pacer of 1.0, a tick 0.99 s
    // after the last picture still sends; without the slack the next chance would come a tick
    // later, at about 1.04 s.
    if (t - v.lastSent < s.pacer - 0.02) return;
    // Passes with up to 7 under way, so this picture may be the eighth.
    if (v.inflight > VideoSpeakerRuntime::maxInflight - 1) return;
    if (!v.client || !v.client->isAvailable()) return;
    if (costsLimitReached()) {
        if (!v.costLogged) {
            v.costLogged = true;
            host_.note(LogLevel::warning, "Sprecher über das Bild: Kostengrenze " + decimalText(s.costsLimitUSD) +
                                              " $ erreicht, keine Bildanfragen mehr");
        }
        return;
    }

    v.lastSent = t;
    const int nr = ++v.frameNr;
    ++v.inflight;
    // The audio time belongs to the moment the picture was taken, not to the answer, so a late
    // verdict still votes at the right place.
    const double audio = host_.audioTime(picture->wall);
    // The picture itself is filled in after encoding. References and refGen are read in the same
    // step on the strand, so the number tells exactly which references the judge was shown.
    VideoFrameRequest request{{}, v.refCurrent, v.refPrevious, hintAt(t)};
    const std::uint64_t gen = v.refGen;
    const double wall = picture->wall;
    const int width = static_cast<int>(s.width);
    auto client = v.client;
    auto weak = weakSelf();
    auto* tasks = v.requestTasks.get();
    // Encoding off the strand; then the picture is remembered on it and the request goes out
    // beside it, on the io_context.
    asio::post(videoEncodePool(), [weak, back = back_, tasks, image = picture->image, width, nr, client, request, gen,
                                   audio, wall]() mutable {
        auto jpeg = VideoFrameJPEG::encode(*image, width, videoJPEGQuality);
        back->post(weak, [weak, tasks, jpeg = std::move(jpeg), nr, client, request = std::move(request), gen, audio,
                          wall](SessionVideoSpeaker& self) mutable {
            if (!jpeg) {
                self.requestFailed();
                return;
            }
            // Stored before the request leaves, so that a verdict confirming a change can find its
            // reference picture by number.
            self.rememberFrame(nr, *jpeg);
            request.picture = std::move(*jpeg);
            // The coroutine lambda captures nothing and takes what it needs as parameters: those
            // live in the coroutine frame, while captures would be gone with the temporary lambda
            // once this statement ends.
            tasks->spawn(
                [](Weak weak, VideoSpeakerClientPtr client, VideoFrameRequest request, int nr, std::uint64_t gen,
                   double audio, double wall) -> Task<void> {
                    std::optional<VideoVerdict> verdict;
                    try {
                        verdict = co_await client->frame(std::move(request));
                    } catch (const std::exception&) {
                        verdict.reset();
                    }
                    backOnStrand(weak, [verdict = std::move(verdict), nr, gen, audio, wall](SessionVideoSpeaker& self) {
                        if (verdict)
                            self.handleVerdict(*verdict, nr, gen, audio, wall);
                        else
                            self.requestFailed();
                    });
                }(weak, std::move(client), std::move(request), nr, gen, audio, wall),
                "Bildanfrage");
        });
    });
}

void SessionVideoSpeaker::applyFaceCheck(bool updated, const std::vector<VideoFaceFrame>& frame, double seconds)
{
    assert(onStrand());
    auto& v = state_;
    const auto& s = host_.settings().videoSpeaker;
    v.faceBusy = false;
    v.analysisFaces.clear();
    for (const auto& r : frame) v.analysisFaces.push_back(s.crop.inSource(r));
    v.analysisFacesT = host_.now();
    v.faceMs.push_back(seconds * 1000);
    videoKeepNewest(v.faceMs, VideoSpeakerRuntime::faceMsLimit);
    if (updated) {
        ++v.faceTriggers;
        if (s.faceSharp) v.arming.arm(VideoArming::Reason::face, host_.now());
    }
}

// Builds the judge's hint from the newest entry of the last 60 s, or returns an empty string. An
// entry without a name but with gender "w" gives "next speaker may be someone (w)".
std::string SessionVideoSpeaker::hintAt(double t)
{
    const auto& hints = state_.hints;
    for (auto it = hints.rbegin(); it != hints.rend(); ++it) {
        if (t - it->t > videoHintSeconds) continue;
        std::string out = "next speaker may be " + (it->name.empty() ? std::string("someone") : it->name);
        if (it->heardGender != "unklar") out += " (" + it->heardGender + ")";
        return out;
    }
    return {};
}

// The map is ordered by picture number and numbers rise, so begin() is the oldest picture even if
// two encodings finished in the wrong order. With 40 kept, storing number 41 drops number 1.
void SessionVideoSpeaker::rememberFrame(int nr, std::string jpeg)
{
    auto& recent = state_.recent;
    recent[nr] = std::move(jpeg);
    while (recent.size() > VideoSpeakerRuntime::recentLimit) recent.erase(recent.begin());
}

// Settles a picture that got no verdict, whether encoding or the request failed. The first failure
// and then each 50th is noted, so a long outage does not flood the log.
void SessionVideoSpeaker::requestFailed()
{
    assert(onStrand());
    auto& v = state_;
    // reset() sets the count to 0 while earlier requests may still report back; the floor keeps
    // such a latecomer from making it negative and so allowing extra requests.
    v.inflight = std::max(v.inflight - 1, 0);
    ++v.errors;
    if (v.errors == 1 || v.errors % 50 == 0)
        host_.note(LogLevel::warning,
                   "Sprecher über das Bild: Anfrage fehlgeschlagen (" + std::to_string(v.errors) + " bisher)");
}

// Books the verdict, then lets it vote. Cost, usage and latency are taken first, since they arise
// even for an answer that is dropped below because the references changed or the session is no
// longer live.
void SessionVideoSpeaker::handleVerdict(const VideoVerdict& verdict, int nr, std::uint64_t gen, double audio,
                                        double wall)
{
    assert(onStrand());
    auto& v = state_;
    v.inflight = std::max(v.inflight - 1, 0);
    ++v.requests;
    v.usd += verdict.usd;
    if (verdict.usd > 0 || verdict.usage.total() >= 1) host_.bookUsage(verdict.usage, verdict.usd);
    v.latencies.push_back(verdict.latency);
    videoKeepNewest(v.latencies, VideoSpeakerRuntime::latenciesLimit);
    // Compared with references replaced since: it costs, but it does not vote.
    if (gen != v.refGen) return;
    if (!host_.live()) return;
    writeLog(verdict, nr, audio, wall);
    v.lastVerdict = VideoSpeakerRuntime::Verdict{host_.now(), verdict.gender, verdict.confidence, verdict.picture};
    // A vote for another person arms the judge, so that further pictures can settle it. This
    // stands before feed, because a confirmed change runs applySwitch, which gives the decider new
    // persons.
    if (auto vote = v.decider.ballot(verdict); vote && vote->other)
        v.arming.arm(VideoArming::Reason::picture, host_.now());
    if (auto change = v.decider.feed(nr, audio, verdict)) applySwitch(*change, wall);
}

void SessionVideoSpeaker::writeLog(const VideoVerdict& verdict, int nr, double audio, double wall)
{
    const char* path = std::getenv("KELVANELIVE_VIDEO_PROTOKOLL");
    if (!path || !*path) return;
    auto& v = state_;
    JSON line{{"nr", nr},
              {"wall", wall},
              {"ankunft", host_.now()},
              {"audio", audio},
              {"bild", verdict.picture},
              {"mund", verdict.mikroAmMouth},
              {"person", verdict.person},
              {"g", verdict.gender},
              {"s", verdict.confidence},
              {"lat", verdict.latency},
              {"gruende", reasons(host_.now())},
              {"aktuell", v.current ? describe(v.current) : std::string()}};
    // One writer (the strand) and one whole line per write, appended.
    const std::string text = line.dump() + "\n";
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Makes a confirmed change real in a fixed order: settle who comes next, let the heard gender
// object, turn over the reference pictures, replace the persons, tell the decider, then hand over
// voice and sentences. A rejected change returns before references or persons are touched, though
// a new person's number is used up by then.
void SessionVideoSpeaker::applySwitch(const VideoSwitch& c, double pictureTime)
{
    assert(onStrand());
    auto& v = state_;
    const auto& s = host_.settings().videoSpeaker;
    const double t = host_.now();
    const std::optional<VideoPerson> old = v.current;

    VideoPerson next;
    std::string g;
    const bool back = c.back && v.previous;
    if (back) {
        next = *v.previous;
        g = next.gender;
    } else {
        g = c.gender;
        if (g == "unklar") {
            // Without a clear gender the newest hint of the last 60 s that has one decides, then
            // the gender of the person before, then "m". The cue and lower-third hints stored
            // below carry "unklar" and are passed over.
            std::optional<std::string> fromHint;
            for (auto it = v.hints.rbegin(); it != v.hints.rend(); ++it)
                if (t - it->t <= videoHintSeconds && it->heardGender != "unklar") {
                    fromHint = it->heardGender;
                    break;
                }
            g = fromHint ? *fromHint : old ? old->gender : std::string("m");
        }
        next.nr = v.nextNr++;
        next.gender = g;
        next.card = SpeakerCardsChoice::card(v.hints, cards(), g, t, old ? old->card : std::nullopt);
    }

    // Moves the picture's wall time back by the delay of the confirmation. Confirmed at audio 12.0
    // and handed over at 10.5, a picture of wall time 100.0 gives 98.5.
    const double handoverT = pictureTime - std::max(c.confirmed - c.handover, 0.0);
    const double duration = std::max(host_.audioTime(t) - c.handover, 0.0);
    const std::string from = describe(old);
    const std::string zu = describe(next);

    const auto heard = host_.heardGender();
    // The sound can veto the picture, but not for the first person of a session, as there is
    // nobody to stay with.
    if (s.genderVeto && heard && old && g != "unklar") {
        const std::string h = *heard == "female" ? "w" : "m";
        if (g != h) {
            v.lastDecision = VideoSpeakerRuntime::Decision{host_.now(), std::string("Wechsel verworfen (Ton hört ") +
                                                                            (h == "w" ? "weiblich" : "männlich") + ")"};
            recordSwitch({handoverT, t, c.handover, duration, from, zu, std::nullopt, std::nullopt, true});
            // The decider is told again of the persons who stay, because the change it has just
            // reported does not take place.
            v.decider.newPerson(old->gender,
                                v.previous ? std::optional<std::string>(v.previous->gender) : std::nullopt);
            host_.note(LogLevel::info, "Bild: Wechsel zu " + zu + " verworfen (Ton hört " + h + ")");
            return;
        }
    }

    std::optional<std::string> ref;
    if (auto it = v.recent.find(c.referencePicture); it != v.recent.end()) ref = it->second;
    if (back) {
        // Going back swaps the two references; the new picture steps in where the previous person
        // had none. A moved-from optional still counts as filled, so both slots must be assigned
        // anew.
        auto oldCurrent = std::move(v.refCurrent);
        v.refCurrent = v.refPrevious ? std::move(v.refPrevious) : std::move(ref);
        v.refPrevious = std::move(oldCurrent);
    } else {
        v.refPrevious = std::move(v.refCurrent);
        v.refCurrent = std::move(ref);
    }
    // Requests under way carry the old number. Their "gleich" or "vorher" refers to persons who
    // have since changed places, so handleVerdict leaves them out of the vote.
    ++v.refGen;

    v.previous = old;
    v.current = next;
    v.currentSince = t;
    if (!v.baseNr) {
        v.baseNr = next.nr;
        v.arming.disarm(VideoArming::Reason::start);
    }
    v.decider.newPerson(g, old ? std::optional<std::string>(old->gender) : std::nullopt);
    v.arming.arm(VideoArming::Reason::switchover, t);

    host_.updateVoiceContext("Bild", c.handover);

    // Sentences already committed but not yet spoken take the new person's voice.
    const auto [sentence, inTime] = host_.handOverSentences(c.handover, videoSentenceTolerance);
    recordSwitch({handoverT, t, c.handover, duration, from, zu, sentence, inTime, false});
    const auto card = cardsName(next.card);
    v.lastDecision = VideoSpeakerRuntime::Decision{
        host_.now(), VideoDetection::decisionText(card ? std::optional<std::string_view>(*card) : std::nullopt, g)};
    char line[512];
    std::snprintf(line, sizeof line, "Bild: Sprecher %s → %s (%.1f s nach Übergabe%s)", from.c_str(), zu.c_str(),
                  duration, inTime ? "" : ", erster Satz schon vertont");
    host_.note(LogLevel::info, line);
}

void SessionVideoSpeaker::recordSwitch(VideoSpeakerSwitchInfo info)
{
    auto& switches = state_.switches;
    switches.push_back(std::move(info));
    videoKeepNewest(switches, VideoSpeakerRuntime::switchesLimit);
}

// Looks for a coming speaker in two ways: the rules answer at once on the strand, the text request
// later through handleTextExpectation. Both arm the same reason, so the rules cover the wait for
// the answer.
void SessionVideoSpeaker::checkSpeakerText(const Sentence& sentence)
{
    assert(onStrand());
    const auto s = host_.settings().videoSpeaker;
    if (!host_.live() || !s.enabled) return;
    auto& v = state_;
    // Copied before the sentence is added, so the request carries up to six earlier sentences and
    // the new one apart from them.
    std::vector<std::string> earlier(v.textContext.begin(), v.textContext.end());
    v.textContext.push_back(sentence.text);
    videoKeepNewest(v.textContext, VideoSpeakerRuntime::textContextLimit);
    if (s.textSharp) {
        const std::string e = SpeakerTextRules::expectation(sentence.text);
        if (e != "keine")
            v.arming.arm(VideoArming::Reason::text, host_.now(),
                         e == "bald" ? std::optional<double>(VideoArming::textBald) : std::nullopt);
    }
    if (s.textHaiku && !costsLimitReached() && v.client && v.client->isAvailable()) {
        // Parameters instead of captures, as with the picture request. This kind takes no inflight
        // slot, so a failed one can end silently with nothing to give back.
        v.requestTasks->spawn(
            [](Weak weak, VideoSpeakerClientPtr client, SpeakerTextRequest request) -> Task<void> {
                std::optional<SpeakerTextExpectation> answer;
                try {
                    answer = co_await client->text(std::move(request));
                } catch (const std::exception&) {
                    co_return;
                }
                backOnStrand(weak, [answer = std::move(*answer)](SessionVideoSpeaker& self) {
                    self.handleTextExpectation(answer);
                });
            }(weakSelf(), v.client, SpeakerTextRequest{std::move(earlier), sentence.text}),
            "Textanfrage");
    }
}

void SessionVideoSpeaker::handleTextExpectation(const SpeakerTextExpectation& e)
{
    assert(onStrand());
    auto& v = state_;
    ++v.textRequests;
    v.usd += e.usd;
    if (e.usd > 0 || e.usage.total() >= 1) host_.bookUsage(e.usage, e.usd);
    if (!host_.live() || e.expectation == "keine") return;
    v.arming.arm(VideoArming::Reason::text, host_.now(),
                 e.expectation == "bald" ? std::optional<double>(VideoArming::textBald) : std::nullopt);
    if (!e.who.empty() || e.gender != "unklar") {
        v.hints.push_back(SpeakerHint{e.who, e.gender, "text", host_.now()});
        // Cuts the whole list, cue and lower-third hints included, to the newest 30: with 45
        // stored, the next text hint makes 46 and the first 16 go.
        if (v.hints.size() > VideoSpeakerRuntime::hintsLimit)
            v.hints.erase(v.hints.begin(), v.hints.end() - static_cast<long>(VideoSpeakerRuntime::hintsLimit));
    }
}

// An accepted cue arms the judge even if it names nobody. Hints come from the first two
// candidates, with the running order asked by id where the candidate has no name.
void SessionVideoSpeaker::noteSpeakerCue(const Cue& cue)
{
    assert(onStrand());
    if (!host_.live() || !host_.settings().videoSpeaker.enabled) return;
    if (cue.art != Cue::Kind::speaker || cue.level == Cue::Level::over || cue.source == Cue::Source::speakerVoice)
        return;
    auto& v = state_;
    v.arming.arm(VideoArming::Reason::cue, host_.now());
    for (std::size_t i = 0; i < cue.candidates.size() && i < 2; ++i) {
        const auto& k = cue.candidates[i];
        std::string name = k.name.value_or("");
        if (name.empty() && k.id)
            if (auto entry = host_.runningOrder().entryByID(*k.id); entry && entry->name) name = *entry->name;
        if (!name.empty()) v.hints.push_back(SpeakerHint{name, "unklar", "cue", host_.now()});
    }
    if (v.hints.size() > VideoSpeakerRuntime::hintsHardLimit)
        v.hints.erase(v.hints.begin(), v.hints.end() - static_cast<long>(VideoSpeakerRuntime::hintsHardLimit));
}

void SessionVideoSpeaker::noteShownRunningOrderEntry(const std::optional<RunningOrder::Entry>& entry)
{
    assert(onStrand());
    if (!host_.live() || !host_.settings().videoSpeaker.enabled) return;
    if (!entry || entry->art != RunningOrderKind::name || !entry->name || entry->name->empty()) return;
    auto& v = state_;
    const SpeakerHint hint{*entry->name, "unklar", "bauchbinde", host_.now()};
    v.arming.arm(VideoArming::Reason::bauchbinde, host_.now());
    v.hints.push_back(hint);
    if (v.hints.size() > VideoSpeakerRuntime::hintsHardLimit)
        v.hints.erase(v.hints.begin(), v.hints.end() - static_cast<long>(VideoSpeakerRuntime::hintsHardLimit));
    // The current person may have been found before the name was shown. Just this hint is offered,
    // so an older name cannot win, and the card is added without a new number or reference. No
    // hand-over time is passed, since nobody changed.
    if (v.current && !v.current->card) {
        if (auto card = SpeakerCardsChoice::card({hint}, cards(), v.current->gender, host_.now())) {
            v.current->card = *card;
            host_.updateVoiceContext("Bauchbinde", std::nullopt);
        }
    }
}

} // namespace kelvane
