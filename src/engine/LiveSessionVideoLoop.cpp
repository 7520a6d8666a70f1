// The picture loop of the speaker recognition by picture: every 50 ms the newest picture is
// checked for a new face and, while a reason to look holds, sent to the LLM judge; verdicts
// vote on the audio time line, and a confirmed change becomes the new person, the voice from
// the hand-over on and the sentences already committed re-stamped. The transcript, cues and
// lower thirds arm the judge and name the coming speaker.

#include <algorithm>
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

#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/speakers/VideoErkennung.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "engine/LiveSession.hpp"
#include "engine/SpeakerRuntime.hpp"
#include "engine/VideoSprecherRuntime.hpp"
#include "engine/VoiceDirector.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// One face check at a time, beside the strand.
asio::thread_pool& videoFacePool()
{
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

std::string videoLimitText(double v)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string out(buffer, error == std::errc() ? end : buffer);
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

template <class T> void videoKeepNewest(std::deque<T>& list, std::size_t limit)
{
    while (list.size() > limit) list.pop_front();
}

} // namespace

LiveSession::Task<void> LiveSession::runVideoLoop(std::weak_ptr<LiveSession> weak, std::uint64_t generation)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            asio::steady_timer timer(self->strand_);
            timer.expires_after(std::chrono::milliseconds(50));
            self.reset();
            boost::system::error_code ignored;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        auto self = weak.lock();
        if (!self) co_return;
        if (self->videoRuntime().loopGeneration != generation) co_return;
        self->videoTick();
    }
}

std::optional<LiveSessionConfig::ProvidedVideoFrame> LiveSession::latestVideoFrame()
{
    auto& v = videoRuntime();
    const auto& crop = settings().videoSprecher.ausschnitt;
    if (config_.videoFrameProvider) {
        auto provided = config_.videoFrameProvider();
        if (!provided || !provided->image) return std::nullopt;
        // A whole picture and a crop of the full frame: no copy.
        if (crop.istVoll()) return provided;
        auto cut = VideoFrameCrop::crop(*provided->image, crop);
        if (!cut) return std::nullopt;
        return LiveSessionConfig::ProvidedVideoFrame{std::make_shared<const VideoFrame>(std::move(*cut)),
                                                     provided->wall};
    }
    if (!v.videoInput) return std::nullopt;
    auto frame = v.videoInput->latest();
    if (!frame || !frame->image) return std::nullopt;
    if (frame->cropped || crop.istVoll()) return LiveSessionConfig::ProvidedVideoFrame{frame->image, frame->wall};
    auto cut = VideoFrameCrop::crop(*frame->image, crop);
    if (!cut) return std::nullopt;
    return LiveSessionConfig::ProvidedVideoFrame{std::make_shared<const VideoFrame>(std::move(*cut)), frame->wall};
}

void LiveSession::videoTick()
{
    assertOnStrand();
    const auto s = settings().videoSprecher;
    if (!service_.live || !s.enabled) return;
    auto& v = videoRuntime();
    const double t = now();
    auto picture = latestVideoFrame();
    if (!picture) return;
    if (t - picture->wall >= videoStaleSeconds) return;

    if (!v.faceBusy && t - v.lastFaceCheck >= videoFaceInterval) {
        v.lastFaceCheck = t;
        v.faceBusy = true;
        asio::post(videoFacePool(), [weak = weak_from_this(), back = strandReturn_, faces = v.faces,
                                     image = picture->image, wall = picture->wall] {
            auto result = faces->check(*image, wall);
            back->post(weak, [result = std::move(result)](LiveSession& self) {
                self.applyFaceCheck(result.neu, result.rahmen, result.sekunden);
            });
        });
    }

    if (videoGruende(t).empty()) return;
    if (t - v.lastSent < s.takt - 0.02) return;
    if (v.inflight > VideoSprecherRuntime::maxInflight - 1) return;
    if (!v.client || !v.client->isAvailable()) return;
    if (videoKostenGrenzeErreicht()) {
        if (!v.costLogged) {
            v.costLogged = true;
            note(LogLevel::warning, "Sprecher über das Bild: Kostengrenze " + videoLimitText(s.kostenGrenzeUSD) +
                                        " $ erreicht, keine Bildanfragen mehr");
        }
        return;
    }

    v.lastSent = t;
    const int nr = ++v.frameNr;
    ++v.inflight;
    const double audio = audioTime(picture->wall);
    VideoFrameRequest request{{}, v.refCurrent, v.refPrevious, videoHinweis(t)};
    const std::uint64_t gen = v.refGen;
    const double wall = picture->wall;
    const int breite = static_cast<int>(s.breite);
    auto client = v.client;
    auto weak = weak_from_this();
    auto* tasks = v.requestTasks.get();
    // Encoding off the strand; then the picture is remembered on it and the request goes out
    // beside it, on the io_context.
    asio::post(videoEncodePool(), [weak, back = strandReturn_, tasks, image = picture->image, breite, nr, client,
                                   request, gen, audio, wall]() mutable {
        auto jpeg = VideoFrameJPEG::encode(*image, breite, videoJPEGQuality);
        back->post(weak, [weak, tasks, jpeg = std::move(jpeg), nr, client, request = std::move(request), gen, audio,
                          wall](LiveSession& self) mutable {
            if (!jpeg) {
                self.videoRequestFailed();
                return;
            }
            self.rememberVideoFrame(nr, *jpeg);
            request.bild = std::move(*jpeg);
            tasks->spawn(
                [](std::weak_ptr<LiveSession> weak, VideoSprecherClientPtr client, VideoFrameRequest request, int nr,
                   std::uint64_t gen, double audio, double wall) -> Task<void> {
                    std::optional<VideoVerdict> verdict;
                    try {
                        verdict = co_await client->frame(std::move(request));
                    } catch (const std::exception&) {
                        verdict.reset();
                    }
                    videoBackOnStrand(weak, [verdict = std::move(verdict), nr, gen, audio, wall](LiveSession& self) {
                        if (verdict)
                            self.handleVideoVerdict(*verdict, nr, gen, audio, wall);
                        else
                            self.videoRequestFailed();
                    });
                }(weak, std::move(client), std::move(request), nr, gen, audio, wall),
                "Bildanfrage");
        });
    });
}

void LiveSession::applyFaceCheck(bool neu, const std::vector<VideoGesichtRahmen>& rahmen, double sekunden)
{
    assertOnStrand();
    auto& v = videoRuntime();
    const auto& s = settings().videoSprecher;
    v.faceBusy = false;
    v.analyseGesichter.clear();
    for (const auto& r : rahmen) v.analyseGesichter.push_back(s.ausschnitt.inQuelle(r));
    v.analyseGesichterT = now();
    v.faceMs.push_back(sekunden * 1000);
    videoKeepNewest(v.faceMs, VideoSprecherRuntime::faceMsLimit);
    if (neu) {
        ++v.faceTriggers;
        if (s.gesichtScharf) v.arming.arm(VideoArming::Grund::gesicht, now());
    }
}

std::string LiveSession::videoHinweis(double t)
{
    const auto& hints = videoRuntime().hints;
    for (auto it = hints.rbegin(); it != hints.rend(); ++it) {
        if (t - it->t > videoHintSeconds) continue;
        std::string out = "next speaker may be " + (it->name.empty() ? std::string("someone") : it->name);
        if (it->geschlecht != "unklar") out += " (" + it->geschlecht + ")";
        return out;
    }
    return {};
}

void LiveSession::rememberVideoFrame(int nr, std::string jpeg)
{
    auto& recent = videoRuntime().recent;
    recent[nr] = std::move(jpeg);
    while (recent.size() > VideoSprecherRuntime::recentLimit) recent.erase(recent.begin());
}

void LiveSession::videoRequestFailed()
{
    assertOnStrand();
    auto& v = videoRuntime();
    v.inflight = std::max(v.inflight - 1, 0);
    ++v.errors;
    if (v.errors == 1 || v.errors % 50 == 0)
        note(LogLevel::warning,
             "Sprecher über das Bild: Anfrage fehlgeschlagen (" + std::to_string(v.errors) + " bisher)");
}

void LiveSession::handleVideoVerdict(const VideoVerdict& verdict, int nr, std::uint64_t gen, double audio, double wall)
{
    assertOnStrand();
    auto& v = videoRuntime();
    v.inflight = std::max(v.inflight - 1, 0);
    ++v.requests;
    v.usd += verdict.usd;
    if (verdict.usd > 0 || verdict.usage.total() >= 1) tokenStore()->record(verdict.usage, now(), verdict.usd);
    v.latencies.push_back(verdict.latency);
    videoKeepNewest(v.latencies, VideoSprecherRuntime::latenciesLimit);
    // Compared with references replaced since: it costs, but it does not vote.
    if (gen != v.refGen) return;
    if (!service_.live) return;
    writeVideoProtokoll(verdict, nr, audio, wall);
    v.letztesUrteil = VideoSprecherRuntime::Urteil{now(), verdict.geschlecht, verdict.sicherheit, verdict.bild};
    if (auto vote = v.decider.stimme(verdict); vote && vote->andere) v.arming.arm(VideoArming::Grund::bild, now());
    if (auto change = v.decider.feed(nr, audio, verdict)) applyVideoWechsel(*change, wall);
}

void LiveSession::writeVideoProtokoll(const VideoVerdict& verdict, int nr, double audio, double wall)
{
    const char* path = std::getenv("KELVANELIVE_VIDEO_PROTOKOLL");
    if (!path || !*path) return;
    auto& v = videoRuntime();
    JSON line{{"nr", nr},
              {"wall", wall},
              {"ankunft", now()},
              {"audio", audio},
              {"bild", verdict.bild},
              {"mund", verdict.mikroAmMund},
              {"person", verdict.person},
              {"g", verdict.geschlecht},
              {"s", verdict.sicherheit},
              {"lat", verdict.latency},
              {"gruende", videoGruende(now())},
              {"aktuell", v.current ? describeVideoPerson(v.current) : std::string()}};
    // One writer (the strand) and one whole line per write, appended.
    const std::string text = line.dump() + "\n";
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void LiveSession::applyVideoWechsel(const VideoWechsel& c, double bildZeit)
{
    assertOnStrand();
    auto& v = videoRuntime();
    const auto& s = settings().videoSprecher;
    const double t = now();
    const std::optional<VideoPerson> old = v.current;

    VideoPerson next;
    std::string g;
    const bool back = c.zurueck && v.previous;
    if (back) {
        next = *v.previous;
        g = next.geschlecht;
    } else {
        g = c.geschlecht;
        if (g == "unklar") {
            std::optional<std::string> fromHint;
            for (auto it = v.hints.rbegin(); it != v.hints.rend(); ++it)
                if (t - it->t <= videoHintSeconds && it->geschlecht != "unklar") {
                    fromHint = it->geschlecht;
                    break;
                }
            g = fromHint ? *fromHint : old ? old->geschlecht : std::string("m");
        }
        next.nr = v.nextNr++;
        next.geschlecht = g;
        next.karte = SprecherKartenWahl::karte(v.hints, videoKarten(), g, t, old ? old->karte : std::nullopt);
    }

    const double uebergabeT = bildZeit - std::max(c.bestaetigt - c.uebergabe, 0.0);
    const double dauer = std::max(audioTime(t) - c.uebergabe, 0.0);
    const std::string von = describeVideoPerson(old);
    const std::string zu = describeVideoPerson(next);

    const auto heard = speakerRuntime().heardGender();
    if (s.geschlechtsVeto && heard && old && g != "unklar") {
        const std::string h = *heard == "female" ? "w" : "m";
        if (g != h) {
            v.letzteEntscheidung = VideoSprecherRuntime::Entscheidung{
                now(), std::string("Wechsel verworfen (Ton hört ") + (h == "w" ? "weiblich" : "männlich") + ")"};
            recordVideoWechsel({uebergabeT, t, c.uebergabe, dauer, von, zu, std::nullopt, std::nullopt, true});
            v.decider.neuePerson(old->geschlecht,
                                 v.previous ? std::optional<std::string>(v.previous->geschlecht) : std::nullopt);
            note(LogLevel::info, "Bild: Wechsel zu " + zu + " verworfen (Ton hört " + h + ")");
            return;
        }
    }

    std::optional<std::string> ref;
    if (auto it = v.recent.find(c.referenzBild); it != v.recent.end()) ref = it->second;
    if (back) {
        auto oldCurrent = std::move(v.refCurrent);
        v.refCurrent = v.refPrevious ? std::move(v.refPrevious) : std::move(ref);
        v.refPrevious = std::move(oldCurrent);
    } else {
        v.refPrevious = std::move(v.refCurrent);
        v.refCurrent = std::move(ref);
    }
    ++v.refGen;

    v.previous = old;
    v.current = next;
    v.currentSince = t;
    if (!v.baseNr) {
        v.baseNr = next.nr;
        v.arming.disarm(VideoArming::Grund::start);
    }
    v.decider.neuePerson(g, old ? std::optional<std::string>(old->geschlecht) : std::nullopt);
    v.arming.arm(VideoArming::Grund::wechsel, t);

    updateVoiceContext("Bild", c.uebergabe);

    std::optional<std::int64_t> satz;
    for (const auto& sentence : commit_.sentences)
        if (c.uebergabe <= sentence.end.value_or(0) + videoSentenceTolerance) {
            satz = sentence.seq;
            break;
        }
    auto director = voices_.director;
    if (director) {
        // Sentences already committed but not yet spoken take the new person's voice.
        const auto& timeline = speakerRuntime().voiceTimeline;
        for (const auto& sentence : commit_.sentences) {
            if (!sentence.end || c.uebergabe > *sentence.end + videoSentenceTolerance) continue;
            if (auto stamp = timeline.stampFor(*sentence.end)) director->stamp(sentence.seq, std::move(*stamp));
        }
    }
    const bool rechtzeitig = !satz || !director || !director->hasStarted(*satz);
    recordVideoWechsel({uebergabeT, t, c.uebergabe, dauer, von, zu, satz, rechtzeitig, false});
    const auto karte = videoKartenName(next.karte);
    v.letzteEntscheidung = VideoSprecherRuntime::Entscheidung{
        now(), VideoErkennung::entscheidungText(karte ? std::optional<std::string_view>(*karte) : std::nullopt, g)};
    char line[512];
    std::snprintf(line, sizeof line, "Bild: Sprecher %s → %s (%.1f s nach Übergabe%s)", von.c_str(), zu.c_str(), dauer,
                  rechtzeitig ? "" : ", erster Satz schon vertont");
    note(LogLevel::info, line);
}

void LiveSession::recordVideoWechsel(VideoSprecherWechselInfo info)
{
    auto& switches = videoRuntime().switches;
    switches.push_back(std::move(info));
    videoKeepNewest(switches, VideoSprecherRuntime::switchesLimit);
}

void LiveSession::checkSpeakerText(const Sentence& sentence)
{
    assertOnStrand();
    const auto s = settings().videoSprecher;
    if (!service_.live || !s.enabled) return;
    auto& v = videoRuntime();
    std::vector<std::string> davor(v.textContext.begin(), v.textContext.end());
    v.textContext.push_back(sentence.text);
    videoKeepNewest(v.textContext, VideoSprecherRuntime::textContextLimit);
    if (s.textScharf) {
        const std::string e = SprecherTextRegeln::erwartung(sentence.text);
        if (e != "keine")
            v.arming.arm(VideoArming::Grund::text, now(),
                         e == "bald" ? std::optional<double>(VideoArming::textBald) : std::nullopt);
    }
    if (s.textHaiku && !videoKostenGrenzeErreicht() && v.client && v.client->isAvailable()) {
        v.requestTasks->spawn(
            [](std::weak_ptr<LiveSession> weak, VideoSprecherClientPtr client,
               SprecherTextRequest request) -> Task<void> {
                std::optional<SprecherTextErwartung> answer;
                try {
                    answer = co_await client->text(std::move(request));
                } catch (const std::exception&) {
                    co_return;
                }
                videoBackOnStrand(weak, [answer = std::move(*answer)](LiveSession& self) {
                    self.handleSpeakerTextErwartung(answer);
                });
            }(weak_from_this(), v.client, SprecherTextRequest{std::move(davor), sentence.text}),
            "Textanfrage");
    }
}

void LiveSession::handleSpeakerTextErwartung(const SprecherTextErwartung& e)
{
    assertOnStrand();
    auto& v = videoRuntime();
    ++v.textRequests;
    v.usd += e.usd;
    if (e.usd > 0 || e.usage.total() >= 1) tokenStore()->record(e.usage, now(), e.usd);
    if (!service_.live || e.erwartung == "keine") return;
    v.arming.arm(VideoArming::Grund::text, now(),
                 e.erwartung == "bald" ? std::optional<double>(VideoArming::textBald) : std::nullopt);
    if (!e.wer.empty() || e.geschlecht != "unklar") {
        v.hints.push_back(SprecherHinweis{e.wer, e.geschlecht, "text", now()});
        if (v.hints.size() > VideoSprecherRuntime::hintsLimit)
            v.hints.erase(v.hints.begin(), v.hints.end() - static_cast<long>(VideoSprecherRuntime::hintsLimit));
    }
}

void LiveSession::noteSpeakerCue(const Cue& cue)
{
    assertOnStrand();
    if (!service_.live || !settings().videoSprecher.enabled) return;
    if (cue.art != Cue::Art::sprecher || cue.stufe == Cue::Stufe::vorbei || cue.quelle == Cue::Quelle::stimme) return;
    auto& v = videoRuntime();
    v.arming.arm(VideoArming::Grund::cue, now());
    for (std::size_t i = 0; i < cue.kandidaten.size() && i < 2; ++i) {
        const auto& k = cue.kandidaten[i];
        std::string name = k.name.value_or("");
        if (name.empty() && k.id)
            if (auto entry = ablaufStore().ablauf().eintrag(*k.id); entry && entry->name) name = *entry->name;
        if (!name.empty()) v.hints.push_back(SprecherHinweis{name, "unklar", "cue", now()});
    }
    if (v.hints.size() > VideoSprecherRuntime::hintsHardLimit)
        v.hints.erase(v.hints.begin(), v.hints.end() - static_cast<long>(VideoSprecherRuntime::hintsHardLimit));
}

void LiveSession::noteShownAblaufEintrag(const std::optional<Ablauf::Eintrag>& entry)
{
    assertOnStrand();
    if (!service_.live || !settings().videoSprecher.enabled) return;
    if (!entry || entry->art != AblaufArt::name || !entry->name || entry->name->empty()) return;
    auto& v = videoRuntime();
    const SprecherHinweis hint{*entry->name, "unklar", "bauchbinde", now()};
    v.arming.arm(VideoArming::Grund::bauchbinde, now());
    v.hints.push_back(hint);
    if (v.hints.size() > VideoSprecherRuntime::hintsHardLimit)
        v.hints.erase(v.hints.begin(), v.hints.end() - static_cast<long>(VideoSprecherRuntime::hintsHardLimit));
    if (v.current && !v.current->karte) {
        if (auto card = SprecherKartenWahl::karte({hint}, videoKarten(), v.current->geschlecht, now())) {
            v.current->karte = *card;
            updateVoiceContext("Bauchbinde");
        }
    }
}

} // namespace kelvane
