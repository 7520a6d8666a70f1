// The demo's speaker-by-picture feature: settings in memory recorded in the change history,
// a fixed status of a recognition that follows the drawn person, and a drawn multiview test
// picture as the preview.

#include <algorithm>

#include "app/demo/DemoEngine.hpp"
#include "core/speakers/VideoDetection.hpp"
#include "core/util/JSON.hpp"
#include "platform/vision/VideoTestPattern.hpp"

namespace kelvane {

namespace {

// Takes an optional sign and one to nine digits, nothing else, so "4x" and " 4" give nullopt. Nine
// digits reach at most 999999999, which fits an int, so stoi can't throw.
std::optional<int> demoVideoInteger(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(std::string(text));
}

std::optional<std::string> demoVideoValueAfter(const std::vector<std::string>& args, std::string_view flag)
{
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

// The tile with the drawn face: tile 2 of the 2 × 2 picture, tile 4 of the mixer layout.
VideoRaster demoVideoRaster(bool breath) { return breath ? VideoRaster::atem2plus8 : VideoRaster::make(2, 2); }
int demoVideoFaceTile(bool breath) { return breath ? 4 : 2; }

} // namespace

void DemoEngine::startVideo(const std::vector<std::string>& arguments)
{
    video_ = VideoSpeakerSettings{};
    video_.enabled = true;
    video_.ndiSource =
        std::find(arguments.begin(), arguments.end(), "--keine-quelle") != arguments.end() ? "" : "MULTIVIEW (Nah)";
    if (auto raster = demoVideoValueAfter(arguments, "--raster")) video_.raster = *raster;
    // Comes after --raster, because the tile number is looked up in the raster just set. If the
    // number or the raster can't be read, or the raster has no such tile, the default crop stays.
    if (auto tile = demoVideoValueAfter(arguments, "--kachel")) {
        auto n = demoVideoInteger(*tile);
        auto raster = VideoRaster::parse(video_.raster);
        if (n && raster)
            if (auto crop = VideoCrop::tileOf(*raster, *n)) video_.crop = *crop;
    }
}

// Builds the status anew from video_ at each call, so the callers hold mutex_.
AppVideoSpeaker DemoEngine::videoState()
{
    AppVideoSpeaker state;
    state.settings = video_;
    state.ndiAvailable = true;
    state.status.enabled = video_.enabled;
    state.status.mode = video_.mode;
    state.status.source = video_.ndiSource;
    // "empfaengt" needs both the enabled switch and a source. Otherwise the function returns early
    // and the recognition fields further down keep their defaults.
    state.status.picture = video_.enabled && !video_.ndiSource.empty() ? "empfaengt" : "aus";
    state.status.card = "Lena Beispiel";
    if (state.status.picture != "empfaengt") return state;
    // What a running recognition shows: the picture's size, the drawn person at the lectern
    // found in her tile, a fresh verdict and the change it led to a little earlier.
    const double t = now();
    const auto raster = VideoRaster::parse(video_.raster);
    const bool breath = raster && raster->breath;
    state.status.available = true;
    state.status.pictureWidth = 1920;
    state.status.pictureHeight = 1080;
    state.status.pictureFps = 25;
    state.status.detection = "erkannt";
    state.status.speaker = "Person 1";
    state.status.gender = "w";
    state.status.requestCount = 37;
    state.status.usd = 0.12;
    // The face is drawn in tile 2 of the plain layout, so a raster with a single tile reports
    // none; the breath layout uses tile 4.
    if (raster && (breath || raster->count() >= 2)) state.status.speakerTile = demoVideoFaceTile(breath);
    state.status.verdictGender = "w";
    state.status.verdictConfidence = 0.87;
    state.status.verdictT = t - 2;
    state.status.decisionText = VideoDetection::decisionText(std::string_view("Lena Beispiel"), "w");
    state.status.decisionT = t - 14;
    VideoSpeakerSwitchInfo change;
    // The times hang together and move with now(), so the switch looks equally recent at each
    // call: handover 15.2 s ago, decision 14 s ago, duration the 1.2 s between them.
    change.handoverT = t - 15.2;
    change.decidedT = t - 14;
    change.duration = 1.2;
    change.from = "Pastor Adler";
    change.zu = "Lena Beispiel";
    change.inTime = true;
    state.status.switchover = {change};
    return state;
}

// Each of the two layouts has its own slot, filled at first use, so later previews skip drawing
// and encoding. The caller holds mutex_, which guards the slots.
std::optional<std::string> DemoEngine::testPattern(bool breath)
{
    auto& slot = breath ? testPatternBreath_ : testPattern_;
    if (!slot) {
        std::vector<std::string> titles;
        const VideoRaster raster = demoVideoRaster(breath);
        if (breath)
            for (int n = 1; n <= raster.count(); ++n) titles.push_back(raster.tileTitle(n));
        else
            titles = {"CAM 1 · Totale", "CAM 2 · Nah (Mikro)", "CAM 3 · Halbtotale", "PGM"};
        auto picture = VideoTestPattern::multiview(1920, 1080, raster, demoVideoFaceTile(breath), titles);
        slot = picture ? VideoFrameJPEG::encode(*picture, 640, 0.7) : std::nullopt;
    }
    return *slot;
}

std::vector<VideoFaceFrame> DemoEngine::demoFaces()
{
    const auto raster = VideoRaster::parse(video_.raster);
    const bool breath = raster && raster->breath;
    // Layout and crop are what the result depends on while options_.findFaces stays the same, so
    // they make the key. A changed crop leads to a new search, and a return to an old one is
    // answered from the cache.
    const std::string key = std::string(breath ? "true" : "false") + "-" + json::dump(video_.crop.dictionary());
    if (auto hit = demoFacesCache_.find(key); hit != demoFacesCache_.end()) return hit->second;
    std::vector<VideoFaceFrame> faces;
    if (options_.findFaces) {
        auto picture = VideoTestPattern::multiview(1920, 1080, demoVideoRaster(breath), demoVideoFaceTile(breath));
        const VideoCrop crop = video_.crop.clamped();
        auto part = picture ? VideoFrameCrop::crop(*picture, crop) : std::nullopt;
        auto jpeg = part ? VideoFrameJPEG::encode(*part, part->width, 0.9) : std::nullopt;
        // findFaces sees just the cropped part, while the preview shows the whole picture, so each
        // face goes through inSource.
        if (jpeg)
            for (const auto& frame : options_.findFaces(*jpeg, 0.04)) faces.push_back(crop.inSource(frame));
    }
    // An empty result is stored too, so a picture without a found face is not searched again.
    demoFacesCache_[key] = faces;
    return faces;
}

AppEngine::Task<std::optional<AppVideoSpeaker>> DemoEngine::videoSpeaker()
{
    std::lock_guard lock(mutex_);
    co_return videoState();
}

AppEngine::Task<std::optional<AppVideoSpeaker>> DemoEngine::videoChange(
    std::function<void(VideoSpeakerSettings&)> change)
{
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::function<Task<void>()> step = [this, change]() -> Task<void> {
        // The lock is taken inside the step and again after it, never across the co_await on the
        // history. The state returned may therefore already hold another call's later change.
        std::lock_guard lock(mutex_);
        change(video_);
        co_return;
    };
    co_await history_->recorded<void>("video", std::nullopt, std::nullopt, std::move(step));
    std::lock_guard lock(mutex_);
    co_return videoState();
}

AppEngine::Task<std::optional<AppVideoSpeaker>> DemoEngine::videoSpeakerChange(std::optional<bool> enabled,
                                                                               std::optional<std::string> ndiSource)
{
    // A missing value leaves its setting as it is; an empty source is a value and switches the
    // picture off.
    std::function<void(VideoSpeakerSettings&)> change = [enabled, ndiSource](VideoSpeakerSettings& video) {
        if (enabled) video.enabled = *enabled;
        if (ndiSource) video.ndiSource = *ndiSource;
    };
    co_return co_await videoChange(std::move(change));
}

AppEngine::Task<std::optional<AppVideoSpeaker>> DemoEngine::videoSpeakerChange(Bytes data)
{
    JSON object;
    try {
        object = json::parse(data);
    } catch (const std::exception&) {
        // Unreadable data becomes null, which the step below skips: the call still goes through
        // the history and answers with the current settings.
        object = nullptr;
    }
    std::function<void(VideoSpeakerSettings&)> change = [object](VideoSpeakerSettings& video) {
        if (object.is_object()) video.apply(object);
    };
    co_return co_await videoChange(std::move(change));
}

AppEngine::Task<std::optional<VideoPreviewFrame>> DemoEngine::videoSpeakerPreview()
{
    std::lock_guard lock(mutex_);
    if (video_.ndiSource.empty()) co_return std::nullopt;
    const auto raster = VideoRaster::parse(video_.raster);
    auto jpeg = testPattern(raster && raster->breath);
    if (!jpeg) co_return std::nullopt;
    VideoPreviewFrame preview;
    preview.jpeg = std::move(*jpeg);
    preview.width = 1920;
    preview.height = 1080;
    // With the recognition switched off the picture is still shown, but without faces.
    if (video_.enabled) preview.faces = demoFaces();
    co_return preview;
}

} // namespace kelvane
