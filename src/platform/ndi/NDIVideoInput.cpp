#include "platform/ndi/NDIVideoInput.hpp"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "core/edition/Edition.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "platform/ndi/NDIReceiver.hpp"

namespace kelvane {

namespace {

constexpr std::uint32_t videoCaptureTimeoutMs = 100;
constexpr double videoSourceCheckInterval = 2.0;
constexpr std::size_t videoFrameTimesKept = 60;

} // namespace

std::shared_ptr<NDIVideoInput> NDIVideoInput::create(std::string sourceName, OnLog onLog, NDIVideoInputOptions options)
{
    return std::make_shared<NDIVideoInput>(Private{}, std::move(sourceName), std::move(onLog), std::move(options));
}

NDIVideoInput::NDIVideoInput(Private, std::string sourceName, OnLog onLog, NDIVideoInputOptions options)
    : sourceName_(std::move(sourceName)), onLog_(std::move(onLog)),
      runtime_(options.runtime ? *options.runtime : NDIRuntime::shared()),
      clock_(options.clock ? options.clock : std::make_shared<WallClock>())
{
}

NDIVideoInput::~NDIVideoInput()
{
    if (run_) {
        std::lock_guard guard(run_->lock);
        run_->cancelled = true;
    }
    for (auto& t : threads_) {
        {
            std::lock_guard guard(t.run->lock);
            t.run->cancelled = true;
        }
        // The last owner may let go inside a capture pass: that thread ends by itself.
        if (t.thread.get_id() == std::this_thread::get_id())
            t.thread.detach();
        else if (t.thread.joinable())
            t.thread.join();
    }
}

std::string NDIVideoInput::receiverName() { return Edition::name() + " (Bild)"; }

bool NDIVideoInput::isAvailable() { return NDIInput::isAvailable(); }

std::string NDIVideoInput::state() const
{
    std::lock_guard guard(lock_);
    return stateValue_;
}

std::optional<NDIVideoInput::Frame> NDIVideoInput::latest() const
{
    std::lock_guard guard(lock_);
    return latestFrame_;
}

std::optional<NDIVideoInput::Frame> NDIVideoInput::preview()
{
    std::lock_guard guard(lock_);
    previewWantedUntil_ = clock_->now() + previewWanted;
    return previewFrame_;
}

VideoCrop NDIVideoInput::crop() const
{
    std::lock_guard guard(lock_);
    return cropValue_;
}

void NDIVideoInput::setCrop(const VideoCrop& crop)
{
    std::lock_guard guard(lock_);
    cropValue_ = crop.clamped();
}

bool NDIVideoInput::analysis() const
{
    std::lock_guard guard(lock_);
    return analysisValue_;
}

void NDIVideoInput::setAnalysis(bool analysis)
{
    std::lock_guard guard(lock_);
    analysisValue_ = analysis;
}

std::pair<int, int> NDIVideoInput::sourceSize() const
{
    std::lock_guard guard(lock_);
    if (latestFrame_) return {latestFrame_->sourceWidth, latestFrame_->sourceHeight};
    if (previewFrame_) return {previewFrame_->sourceWidth, previewFrame_->sourceHeight};
    return {0, 0};
}

double NDIVideoInput::fps() const
{
    std::lock_guard guard(lock_);
    if (frameTimes_.size() < 2 || !(frameTimes_.back() > frameTimes_.front())) return 0;
    return static_cast<double>(frameTimes_.size() - 1) / (frameTimes_.back() - frameTimes_.front());
}

void NDIVideoInput::log(const std::string& line) const
{
    if (onLog_) onLog_(line);
}

bool NDIVideoInput::isCancelled(Run& run)
{
    std::lock_guard guard(run.lock);
    return run.cancelled;
}

void NDIVideoInput::reap(bool all)
{
    std::vector<Thread> done;
    {
        std::lock_guard guard(lock_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (all || it->run != run_) {
                done.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& t : done)
        if (t.thread.joinable()) t.thread.join();
}

void NDIVideoInput::stop()
{
    std::shared_ptr<Run> run;
    {
        std::lock_guard guard(lock_);
        run = std::move(run_);
        run_.reset();
        latestFrame_.reset();
        previewFrame_.reset();
        stateValue_ = "aus";
    }
    if (run) {
        std::lock_guard guard(run->lock);
        run->cancelled = true;
    }
}

void NDIVideoInput::start()
{
    stop();
    reap(true);
    if (sourceName_.empty()) return;
    if (!runtime_.api) {
        {
            std::lock_guard guard(lock_);
            stateValue_ = "fehlt";
        }
        log("NDI-Bild: Bibliothek nicht gefunden");
        return;
    }
    auto run = std::make_shared<Run>();
    {
        std::lock_guard guard(lock_);
        run_ = run;
        stateValue_ = "sucht";
        latestFrame_.reset();
        previewFrame_.reset();
        frameTimes_.clear();
    }
    log("NDI-Bild startet: suche „" + sourceName_ + "“");
    std::thread thread(&NDIVideoInput::capture, *runtime_.api, run, weak_from_this(), sourceName_, clock_);
    std::lock_guard guard(lock_);
    threads_.push_back(Thread{run, std::move(thread)});
}

std::optional<VideoFrame> NDIVideoInput::convert(const std::uint8_t* data, int width, int height, int stride,
                                                 std::uint32_t fourCC, int widthLimit, const VideoCrop& crop)
{
    if (fourCC != ndi::fourCCBGRX && fourCC != ndi::fourCCBGRA) return std::nullopt;
    if (!data || width <= 0 || height <= 0 || width >= (1 << 29) || stride < 4 * width) return std::nullopt;
    const auto p = crop.pixel(width, height);
    const int targetWidth = std::min(p.b, std::max(widthLimit, 1));
    const int targetHeight = std::max(1, static_cast<int>(std::round(static_cast<double>(p.h) * targetWidth / p.b)));
    const cv::Mat source(height, width, CV_8UC4, const_cast<std::uint8_t*>(data), static_cast<std::size_t>(stride));
    const cv::Mat region = source(cv::Rect(p.x, p.y, p.b, p.h));
    VideoFrame out(targetWidth, targetHeight);
    cv::Mat rgb(targetHeight, targetWidth, CV_8UC3, out.rgb.data());
    try {
        if (targetWidth < p.b) {
            cv::Mat scaled;
            cv::resize(region, scaled, cv::Size(targetWidth, targetHeight), 0, 0, cv::INTER_AREA);
            cv::cvtColor(scaled, rgb, cv::COLOR_BGRA2RGB);
        } else {
            cv::cvtColor(region, rgb, cv::COLOR_BGRA2RGB);
        }
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    return out;
}

void NDIVideoInput::capture(NDIAPI api, std::shared_ptr<Run> run, std::weak_ptr<NDIVideoInput> weak,
                            std::string sourceName, ClockPtr clock)
{
    NDIReceiver receiver(api);
    auto createReceiver = [&](const std::optional<std::string>& url) {
        ndi::RecvCreateV3 settings;
        settings.colorFormat = ndi::recvColorBGRXBGRA;
        settings.bandwidth = ndi::recvBandwidthHighest;
        settings.allowVideoFields = false;
        receiver.open(sourceName, url, receiverName(), settings);
    };
    auto destroyReceiver = [&] { receiver.close(); };
    // A change of state or pictures, made only while this run still counts.
    auto change = [&](auto&& step) {
        auto self = weak.lock();
        if (!self) return false;
        std::lock_guard guard(self->lock_);
        std::lock_guard runGuard(run->lock);
        if (run->cancelled) return false;
        step(*self);
        return true;
    };
    auto logLine = [&](const std::string& line) {
        if (auto self = weak.lock()) self->log(line);
    };

    ndi::FindCreate findSettings;
    ndi::FindInstance finder = api.findCreateV2(&findSettings);
    createReceiver(std::nullopt);
    double lastFrame = clock->now(), lastCheck = lastFrame;
    double lastAnalysis = -1e300, lastPreview = -1e300;
    bool receiving = false, frameSinceCheck = false;

    while (!isCancelled(*run)) {
        const double now = clock->now();
        if (receiver.handle()) {
            ndi::VideoFrameV2 frame{};
            if (api.recvCaptureV3(receiver.handle(), &frame, nullptr, nullptr, videoCaptureTimeoutMs) ==
                ndi::frameVideo) {
                if (!receiving) {
                    if (change([](NDIVideoInput& self) { self.stateValue_ = "empfaengt"; }))
                        logLine("NDI-Bild: „" + sourceName + "“ liefert " + std::to_string(frame.xres) + "×" +
                                std::to_string(frame.yres));
                }
                VideoCrop crop;
                bool analysis = false;
                double wantedUntil = 0;
                if (auto self = weak.lock()) {
                    std::lock_guard guard(self->lock_);
                    self->frameTimes_.push_back(now);
                    if (self->frameTimes_.size() > videoFrameTimesKept)
                        self->frameTimes_.erase(self->frameTimes_.begin(),
                                                self->frameTimes_.end() - static_cast<long>(videoFrameTimesKept));
                    crop = self->cropValue_;
                    analysis = self->analysisValue_;
                    wantedUntil = self->previewWantedUntil_;
                }
                if (analysis && now - lastAnalysis >= convertInterval) {
                    if (auto picture = convert(frame.data, frame.xres, frame.yres, frame.lineStrideInBytes,
                                               frame.fourCC, maxWidth, crop)) {
                        Frame f{std::make_shared<const VideoFrame>(std::move(*picture)), now, frame.xres, frame.yres,
                                true};
                        change([&f](NDIVideoInput& self) { self.latestFrame_ = std::move(f); });
                        lastAnalysis = now;
                    }
                }
                if (now < wantedUntil && now - lastPreview >= previewInterval) {
                    if (auto picture = convert(frame.data, frame.xres, frame.yres, frame.lineStrideInBytes,
                                               frame.fourCC, previewWidth, VideoCrop::full)) {
                        Frame f{std::make_shared<const VideoFrame>(std::move(*picture)), now, frame.xres, frame.yres,
                                false};
                        change([&f](NDIVideoInput& self) { self.previewFrame_ = std::move(f); });
                        lastPreview = now;
                    }
                }
                api.recvFreeVideoV2(receiver.handle(), &frame);
                receiving = true;
                frameSinceCheck = true;
                lastFrame = now;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(videoCaptureTimeoutMs));
        }

        bool check = false;
        if (receiving && now - lastFrame > silenceAfter) {
            if (change([](NDIVideoInput& self) {
                    self.stateValue_ = "sucht";
                    self.latestFrame_.reset();
                    self.previewFrame_.reset();
                }))
                logLine("NDI-Bild: „" + sourceName + "“ liefert seit " +
                        std::to_string(static_cast<int>(silenceAfter)) + " s nichts, suche erneut");
            receiving = false;
            frameSinceCheck = false;
            check = now - lastCheck >= videoSourceCheckInterval;
        } else if (!frameSinceCheck && now - lastCheck >= videoSourceCheckInterval) {
            check = true;
        }
        if (!check) continue;
        if (finder) {
            api.findWaitForSources(finder, 0);
            std::uint32_t count = 0;
            const ndi::Source* sources = api.findGetCurrentSources(finder, &count);
            std::optional<std::optional<std::string>> found;
            for (std::uint32_t i = 0; sources && i < count; ++i) {
                if (!sources[i].name || sourceName != sources[i].name) continue;
                found = sources[i].urlAddress ? std::optional<std::string>(sources[i].urlAddress) : std::nullopt;
            }
            if (found) {
                if (!receiver.handle()) {
                    createReceiver(*found);
                } else if (api.recvGetNoConnections(receiver.handle()) < 1) {
                    destroyReceiver();
                    createReceiver(*found);
                }
            }
        }
        lastCheck = now;
        frameSinceCheck = false;
    }
    destroyReceiver();
    if (finder) api.findDestroy(finder);
}

} // namespace kelvane
