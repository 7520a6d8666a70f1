#include "platform/audio/DeviceInput.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/audio/DeviceInputError.hpp"
#include "platform/audio/MonotonicClock.hpp"
#include "platform/audio/PulseCaptureSystem.hpp"

namespace kelvane {

namespace {

// About 2.7 s at 48 kHz: room for the queue to fall behind without losing samples.
constexpr std::size_t ringCapacity = 1 << 17;
constexpr std::size_t drainBlock = 4096;

int makeWakeupFd()
{
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    return fd;
}

} // namespace

std::shared_ptr<DeviceInput> DeviceInput::create(std::optional<std::string> deviceUID, int channel, OnLog onLog,
                                                 Options options)
{
    return std::make_shared<DeviceInput>(Private{}, std::move(deviceUID), channel, std::move(onLog),
                                         std::move(options));
}

DeviceInput::DeviceInput(Private, std::optional<std::string> deviceUID, int channel, OnLog onLog, Options options)
    : deviceUID_(std::move(deviceUID)), channel_(std::max(channel, 0)),
      onLog_(onLog ? std::move(onLog) : OnLog([](const std::string&) {})),
      system_(options.system ? std::move(options.system) : PulseCaptureSystem::shared()),
      clock_(options.clock ? std::move(options.clock) : std::make_shared<MonotonicClock>()),
      manualTicks_(options.manualTicks), ring_(std::make_shared<SampleRing<float>>(ringCapacity)),
      queue_("KelvaneLive.DeviceInput"), wakeupFd_(makeWakeupFd()), wakeup_(queue_.context(), wakeupFd_),
      ticker_(queue_.context())
{
    name_ = displayName(*system_, deviceUID_, channel_);
    scratch_.resize(drainBlock);
}

DeviceInput::~DeviceInput()
{
    queue_.shutdown();
    deviceWatch_.reset();
    capture_.reset();
    // A consumer still reading must not wait for ever on a source that is gone.
    if (continuation_) continuation_->finish();
}

std::string DeviceInput::displayName(AudioCaptureSystem& system, const std::optional<std::string>& deviceUID,
                                     int channel)
{
    std::optional<std::string> shown = deviceUID ? deviceUID : system.defaultInputUID();
    std::string name;
    if (shown) {
        for (const auto& device : system.inputDevices())
            if (device.uid == *shown) {
                name = device.name;
                break;
            }
    }
    if (name.empty()) name = deviceUID ? "Unbekanntes Gerät" : "Standard-Eingang";
    return name + " · Kanal " + std::to_string(std::max(channel, 0) + 1);
}

std::vector<AudioDeviceInfo> DeviceInput::availableDevices() { return PulseCaptureSystem::shared()->inputDevices(); }

std::optional<std::string> DeviceInput::defaultInputUID() { return PulseCaptureSystem::shared()->defaultInputUID(); }

AsyncStream<AudioChunk> DeviceInput::start()
{
    auto [stream, continuation] = AsyncStream<AudioChunk>::makeStream();
    queue_.post(weak_from_this(), &DeviceInput::startOnQueue, continuation);
    return std::move(stream);
}

void DeviceInput::stop() { queue_.post(weak_from_this(), &DeviceInput::stopSequence); }

void DeviceInput::tick() { queue_.post(weak_from_this(), &DeviceInput::onTick); }

void DeviceInput::startOnQueue(Continuation continuation)
{
    std::uint64_t generation = ++generation_;
    if (running_) stopSequence();
    continuation_ = continuation;
    continuation.onTermination([weak = weak_from_this(), generation](auto) {
        if (auto self = weak.lock())
            self->queue_.post(weak, [generation](DeviceInput& me) {
                if (me.generation_ == generation && me.running_) me.stopSequence();
            });
    });
    running_ = true;
    cutter_.reset();
    warnedChannel_ = false;
    waiting_ = false;
    if (!wakeupArmed_) {
        wakeupArmed_ = true;
        armWakeup();
    }
    armTicker();
    if (!deviceWatch_) {
        deviceWatch_ = system_->watchDevices([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->queue_.post(weak, [](DeviceInput& me) {
                    if (me.waiting_) me.retrySoon_ = true;
                });
        });
    }
    // Linux asks no one for microphone access: the first attempt follows at once.
    openDevice(false);
}

void DeviceInput::stopSequence()
{
    if (!running_) return;
    waiting_ = false;
    ticker_.cancel();
    stopEngine();
    running_ = false;
    cutter_.dropPending();
    if (continuation_) continuation_->finish();
    continuation_.reset();
}

void DeviceInput::openDevice(bool retry)
{
    try {
        configure();
        waiting_ = false;
        waitTicks_ = 0;
        onLog_((retry ? "Audio-Eingang wieder da: " : "Audio-Eingang läuft: ") + name_);
    } catch (const std::exception& error) {
        if (retry) return;
        onLog_(std::string("Audio-Eingang nicht verfügbar (") + error.what() +
               "): warte auf das Gerät, Stille läuft weiter.");
        startWaiting();
    }
}

void DeviceInput::configure()
{
    stopEngine();
    std::uint64_t id = ++captureID_;
    auto ring = ring_;
    auto wakeupFd = wakeupFd_;
    // The capture's channel is settled after opening, when its format is known.
    auto channelIndex = std::make_shared<std::atomic<int>>(-1);
    auto channelCount = std::make_shared<std::atomic<int>>(0);
    AudioCaptureSystem::Callbacks callbacks;
    callbacks.audio = [ring, wakeupFd, channelIndex, channelCount](const float* frames, std::size_t count) {
        int c = channelIndex->load(std::memory_order_acquire);
        int n = channelCount->load(std::memory_order_relaxed);
        if (c < 0 || n <= 0 || count == 0) return;
        ring->push(frames + c, count, static_cast<std::size_t>(n));
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeupFd, &one, sizeof one);
    };
    callbacks.lost = [weak = weak_from_this(), id] {
        if (auto self = weak.lock()) self->queue_.post(weak, &DeviceInput::deviceLost, id);
    };

    auto capture = system_->open(deviceUID_, std::move(callbacks));
    auto format = capture->format();
    if (format.channels <= 0 || !(format.sampleRate > 0)) throw DeviceInputError::noFormat();
    int c = channel_;
    if (c >= format.channels) {
        if (!warnedChannel_) {
            onLog_("Kanal " + std::to_string(c + 1) + " gibt es auf diesem Gerät nicht (" +
                   std::to_string(format.channels) + " Kanäle), nehme Kanal 1.");
            warnedChannel_ = true;
        }
        c = 0;
    }
    auto converter = MonoResampler::create(format.sampleRate, sampleRate);
    if (!converter) throw DeviceInputError::converter();

    ring_->clear();
    converter_ = std::move(converter);
    capture_ = std::move(capture);
    channelCount->store(format.channels, std::memory_order_relaxed);
    channelIndex->store(c, std::memory_order_release);
    engineRunning_ = true;
    lastBuffer_ = clock_->now();
    gotBuffer_ = false;
}

void DeviceInput::stopEngine()
{
    // After the capture is gone no callback writes into the ring any more.
    capture_.reset();
    ring_->clear();
    converter_.reset();
    engineRunning_ = false;
}

void DeviceInput::startWaiting()
{
    if (waiting_ || !running_) return;
    waiting_ = true;
    retrySoon_ = false;
    cutter_.dropPending();
    waitTicks_ = 0;
    // The first silent chunk follows a full tick after the loss.
    armTicker();
}

void DeviceInput::deviceLost(std::uint64_t captureID)
{
    if (captureID != captureID_ || !running_ || !engineRunning_) return;
    stopEngine();
    onLog_("Audio-Gerät geändert oder abgezogen: warte auf das Gerät, Stille läuft weiter.");
    startWaiting();
}

void DeviceInput::onTick()
{
    if (!running_) return;
    if (engineRunning_) {
        drainRing();
        if (clock_->now() - lastBuffer_ > (gotBuffer_ ? watchdogTimeout : firstBufferTimeout)) deviceLost(captureID_);
        return;
    }
    if (!waiting_) return;
    cutter_.silence([this](AudioChunk chunk) { deliver(std::move(chunk)); });
    if (++waitTicks_ % ticksPerRetry != 0 && !retrySoon_) return;
    retrySoon_ = false;
    openDevice(true);
}

void DeviceInput::armTicker()
{
    if (manualTicks_) return;
    ticker_.arm(weak_from_this(), [this] { return running_; }, [this] { onTick(); });
}

void DeviceInput::armWakeup()
{
    wakeup_.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                       [weak = weak_from_this()](boost::system::error_code error) {
                           if (error) return;
                           auto self = weak.lock();
                           if (!self) return;
                           std::uint64_t count = 0;
                           [[maybe_unused]] auto got = ::read(self->wakeupFd_, &count, sizeof count);
                           self->drainRing();
                           self->armWakeup();
                       });
}

void DeviceInput::drainRing()
{
    if (!running_ || !engineRunning_ || !converter_) {
        ring_->clear();
        return;
    }
    bool any = false;
    for (;;) {
        std::size_t n = ring_->pop(scratch_.data(), scratch_.size());
        if (n == 0) break;
        any = true;
        // A failed conversion loses its block without a message; the watchdog or the
        // device's own notice moves the input to waiting if it keeps failing.
        converter_->convert(scratch_.data(), n, cutter_.pending());
    }
    if (!any) return;
    lastBuffer_ = clock_->now();
    gotBuffer_ = true;
    cutter_.cut([this](AudioChunk chunk) { deliver(std::move(chunk)); });
}

void DeviceInput::deliver(AudioChunk chunk)
{
    if (continuation_) continuation_->yield(std::move(chunk));
}

} // namespace kelvane
