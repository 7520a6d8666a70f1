/*
 * Turns one channel of an NDI source into a steady stream of audio chunks. A receiving thread
 * captures frames, copies out the wanted channel and posts it to the input's serial queue, where
 * it is resampled, cut and yielded. A ticker on the same queue fills gaps with silence and sets a
 * flag that makes the thread look for the source again. Stopping only flags the thread; it is
 * joined later, on a restart once it has ended or at the latest in the destructor.
 */
#include "platform/ndi/NDIInput.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/edition/Edition.hpp"
#include "platform/audio/MonotonicClock.hpp"
#include "platform/ndi/NDIDiscovery.hpp"
#include "platform/ndi/NDIReceiver.hpp"

namespace kelvane {

namespace {

// Limits how long one capture call blocks, and so how late the thread notices that it was
// cancelled.
constexpr std::uint32_t captureTimeoutMs = 100;

std::string inQuotes(const std::string& name) { return "„" + name + "“"; }

} // namespace

std::shared_ptr<NDIInput> NDIInput::create(std::string sourceName, int channel, OnLog onLog, Options options)
{
    // Shared ownership is required: start(), stop(), tick() and the receiving thread reach the
    // input through weak_from_this(), which is empty for an object no shared_ptr holds.
    return std::make_shared<NDIInput>(Private{}, std::move(sourceName), channel, std::move(onLog), std::move(options));
}

// A negative channel becomes 0, which the log lines and the name show as "Kanal 1". An empty onLog
// is replaced by one that does nothing, so log() can call it unchecked. A runtime passed in the
// options is kept by reference and must outlive the input.
NDIInput::NDIInput(Private, std::string sourceName, int channel, OnLog onLog, Options options)
    : sourceName_(std::move(sourceName)), channel_(std::max(channel, 0)),
      onLog_(onLog ? std::move(onLog) : OnLog([](const std::string&) {})),
      runtime_(options.runtime ? *options.runtime : NDIRuntime::shared()),
      clock_(options.clock ? std::move(options.clock) : std::make_shared<MonotonicClock>()),
      manualTicks_(options.manualTicks), name_("NDI: " + sourceName_ + " · Kanal " + std::to_string(channel_ + 1)),
      queue_("KelvaneLive.NDIInput"), ticker_(queue_.context())
{
}

NDIInput::~NDIInput()
{
    // The queue goes first, because the fields below are otherwise changed only by its work.
    queue_.shutdown();
    if (capture_) {
        std::lock_guard lock(capture_->lock);
        capture_->cancelled = true;
        // The run moves while its mutex is held; that is fine, as the guard refers to the mutex
        // itself and retired_ keeps the run alive. The lock must be released before the join
        // below, because the thread takes it to read the flag.
        retired_.push_back(std::move(capture_));
    }
    reapRuns(true);
    if (continuation_) continuation_->finish();
}

bool NDIInput::isAvailable() { return NDIRuntime::shared().api.has_value(); }
std::optional<std::string> NDIInput::libraryPath() { return NDIRuntime::shared().libraryPath; }
std::string NDIInput::receiverName() { return Edition::name(); }

boost::asio::awaitable<std::vector<NDISourceInfo>> NDIInput::discoverSources(double timeout)
{
    return NDIDiscovery::discoverSources(timeout);
}

AsyncStream<AudioChunk> NDIInput::start()
{
    auto [stream, continuation] = AsyncStream<AudioChunk>::makeStream();
    // The stream is returned at once; the setup happens later on the queue, in order with earlier
    // start and stop calls.
    queue_.post(weak_from_this(), &NDIInput::startOnQueue, continuation);
    return std::move(stream);
}

void NDIInput::stop() { queue_.post(weak_from_this(), &NDIInput::stopSequence); }

void NDIInput::tick() { queue_.post(weak_from_this(), &NDIInput::onTick); }

void NDIInput::log(std::string line) { onLog_(line); }

void NDIInput::startOnQueue(Continuation continuation)
{
    // Tells a late termination of an old stream from the current one: if stream 1 ends after
    // stream 2 was started, its handler carries 1, finds 2 here and leaves the new stream running.
    std::uint64_t generation = ++generation_;
    if (running_) {
        teardown();
        if (continuation_) continuation_->finish();
        continuation_.reset();
    }
    continuation_ = continuation;
    continuation.onTermination([weak = weak_from_this(), generation](auto) {
        if (auto self = weak.lock())
            self->queue_.post(weak, [generation](NDIInput& me) {
                if (me.generation_ == generation && me.running_) me.stopSequence();
            });
    });
    running_ = true;
    cutter_.reset();
    connected_ = false;
    lastFrame_ = -1e300;
    silentTicks_ = 0;
    missingLogged_ = false;
    warnedChannel_ = false;
    armTicker();
    // Joins only threads that have already finished, so a restart does not wait for the one it has
    // just cancelled.
    reapRuns(false);

    if (sourceName_.empty()) {
        // Set here so that onTick() does not add "nicht gefunden" after 3 s. The ticker is already
        // armed, so silence flows without a receiving thread.
        missingLogged_ = true;
        log("Keine NDI-Quelle gewählt: NDI-Eingang liefert Stille.");
        return;
    }
    if (!runtime_.api) {
        missingLogged_ = true;
        log("NDI-Bibliothek nicht gefunden: NDI-Eingang liefert Stille. " + runtime_.error.value_or(""));
        return;
    }
    log("NDI-Eingang startet: suche " + inQuotes(sourceName_) + " …");
    startReceiving();
}

// Cancels the run without joining it, so the queue is not blocked by a capture call still in
// progress. Finishing the continuation is left to the caller.
void NDIInput::teardown()
{
    ticker_.cancel();
    if (capture_) {
        {
            std::lock_guard lock(capture_->lock);
            capture_->cancelled = true;
        }
        retired_.push_back(std::move(capture_));
        capture_.reset();
    }
    resampler_.reset();
    running_ = false;
    connected_ = false;
    cutter_.dropPending();
}

void NDIInput::stopSequence()
{
    if (!running_) return;
    teardown();
    // By now running_ is false, so the termination handler this may trigger finds nothing to stop.
    if (continuation_) continuation_->finish();
    continuation_.reset();
}

void NDIInput::reapRuns(bool all)
{
    std::erase_if(retired_, [all](const std::shared_ptr<CaptureRun>& run) {
        if (!all && !run->ended.load()) return false;
        // Destroying a joinable std::thread would terminate the process, so a run is joined or
        // detached before it is erased.
        if (run->thread.joinable()) {
            if (run->thread.get_id() == std::this_thread::get_id())
                run->thread.detach(); // the last owner let go on the thread itself
            else
                run->thread.join();
        }
        return true;
    });
}

void NDIInput::armTicker()
{
    if (manualTicks_) return;
    ticker_.arm(weak_from_this(), [this] { return running_; }, [this] { onTick(); });
}

void NDIInput::onTick()
{
    if (!running_) return;
    if (connected_) {
        // With the last frame at 10.0 s, a tick at 13.0 s still returns here; the one at 13.1 s
        // declares the dropout and sends the first silence.
        if (clock_->now() - lastFrame_ <= silenceAfter) return;
        connected_ = false;
        cutter_.dropPending();
        silentTicks_ = 0;
        // The dropout message stands in for "nicht gefunden", which would otherwise follow 30
        // ticks later.
        missingLogged_ = true;
        log("NDI-Quelle " + inQuotes(sourceName_) +
            " liefert seit 3 s nichts mehr: Stille läuft weiter, suche erneut.");
    }
    cutter_.silence([this](AudioChunk chunk) { deliver(std::move(chunk)); });
    ++silentTicks_;
    if (!missingLogged_ && silentTicks_ >= 30) {
        missingLogged_ = true;
        log("NDI-Quelle " + inQuotes(sourceName_) + " nicht gefunden: Stille läuft weiter, suche alle 2 s.");
    }
    // Every 20 silent ticks, that is 2 s, counted from the start or the last dropout. Only a flag
    // is set; the thread does the search, so the queue never waits for the network.
    if (silentTicks_ % ticksPerRetry == 0 && capture_) {
        std::lock_guard lock(capture_->lock);
        capture_->reconnect = true;
    }
}

void NDIInput::onBlock(Block block)
{
    // Blocks posted before a stop can still arrive after it and are dropped.
    if (!running_) return;
    lastFrame_ = clock_->now();
    if (!connected_) {
        connected_ = true;
        missingLogged_ = false;
        // Leftovers from before the gap must not be joined to the new audio in one chunk.
        cutter_.dropPending();
        log("NDI-Quelle liefert Audio: " + inQuotes(sourceName_) + ", " +
            std::to_string(static_cast<long long>(std::trunc(block.rate))) + " Hz, " + std::to_string(block.channels) +
            " Kanäle.");
    }
    if (block.channelMissing && !warnedChannel_) {
        warnedChannel_ = true;
        log("Kanal " + std::to_string(channel_ + 1) + " gibt es auf dieser NDI-Quelle nicht (" +
            std::to_string(block.channels) + " Kanäle), nehme Kanal 1.");
    }
    // A sender may change its rate in mid-stream, which needs a new resampler. At 48 kHz, about
    // 4800 input samples make one chunk of 1600.
    if (!resampler_ || resampler_->inputRate() != block.rate) {
        resampler_ = MonoResampler::create(block.rate, sampleRate);
        if (!resampler_) return;
    }
    if (!resampler_->convert(block.samples.data(), block.samples.size(), cutter_.pending())) return;
    cutter_.cut([this](AudioChunk chunk) { deliver(std::move(chunk)); });
}

void NDIInput::deliver(AudioChunk chunk)
{
    if (continuation_) continuation_->yield(std::move(chunk));
}

// Expects runtime_.api to be set and any earlier run to have moved to retired_; startOnQueue()
// sees to both. The thread gets copies of all it needs, so it never reads the input's fields.
void NDIInput::startReceiving()
{
    auto run = std::make_shared<CaptureRun>();
    run->thread = std::thread(&NDIInput::receive, *runtime_.api, run, weak_from_this(), queue_.sharedContext(),
                              sourceName_, channel_, receiverName());
    capture_ = std::move(run);
}

void NDIInput::receive(const NDIAPI api, std::shared_ptr<CaptureRun> run, std::weak_ptr<NDIInput> weak,
                       std::shared_ptr<boost::asio::io_context> queue, std::string sourceName, int channel,
                       std::string receiverName)
{
    // Linux allows 15 characters plus the terminator here, and this name uses all 15.
    pthread_setname_np(pthread_self(), "KelvaneLive.NDI");

    // Hands work to the input's queue without ever holding the input here, so the input is
    // never destroyed on this thread and every run is joined by its owner.
    auto toQueue = [&weak, &queue](auto work) {
        boost::asio::post(*queue, [weak, work = std::move(work)]() mutable {
            if (auto self = weak.lock()) work(*self);
        });
    };
    auto cancelled = [&run] {
        std::lock_guard lock(run->lock);
        return run->cancelled;
    };

    NDIReceiver receiver(api);
    auto createReceiver = [&](const std::optional<std::string>& url) { receiver.open(sourceName, url, receiverName); };
    auto destroyReceiver = [&] { receiver.close(); };

    ndi::FindCreate findSettings;
    ndi::FindInstance finder = api.findCreateV2(&findSettings);
    // No address is known yet, so the first attempt goes by name alone; a retry below passes the
    // URL the finder reports.
    createReceiver(std::nullopt);
    bool seen = false;

    while (!cancelled()) {
        if (receiver.handle()) {
            ndi::AudioFrameV3 frame{};
            auto type = api.recvCaptureV3(receiver.handle(), nullptr, &frame, nullptr, captureTimeoutMs);
            if (type == ndi::frameAudio) {
                // Checked before any byte is copied. Planar channels lie one stride apart, so 1024
                // samples need a stride of at least 4096 bytes. With a single channel the offset
                // is 0 and the stride does not matter.
                bool usable = frame.fourCC == ndi::fourCCPlanarFloat && frame.data && frame.channels > 0 &&
                              frame.samples > 0 && frame.sampleRate > 0 &&
                              (frame.channels == 1 || static_cast<long long>(frame.channelStrideInBytes) >=
                                                          static_cast<long long>(frame.samples) * 4);
                if (usable) {
                    // A channel the source lacks falls back to the first: index 5 of a stereo
                    // source becomes 0, and onBlock() warns once per stream.
                    int c = channel < frame.channels ? channel : 0;
                    Block block;
                    block.channels = frame.channels;
                    block.rate = frame.sampleRate;
                    block.channelMissing = c != channel;
                    block.samples.resize(static_cast<std::size_t>(frame.samples));
                    std::memcpy(block.samples.data(),
                                frame.data + static_cast<std::ptrdiff_t>(c) * frame.channelStrideInBytes,
                                block.samples.size() * sizeof(float));
                    toQueue([block = std::move(block)](NDIInput& self) mutable { self.onBlock(std::move(block)); });
                }
                // Unusable frames are released too. The samples were copied into the block, so the
                // queued work does not depend on this buffer.
                api.recvFreeAudioV3(receiver.handle(), &frame);
            }
        } else {
            // Without a receiver nothing else would pause the loop; the flags are still checked
            // about ten times a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(captureTimeoutMs));
        }

        bool reconnect = false;
        {
            std::lock_guard lock(run->lock);
            // Reading and clearing under one lock makes each request count once; several set
            // during a long round lead to a single search.
            reconnect = std::exchange(run->reconnect, false);
        }
        if (!reconnect) continue;

        std::optional<NDISourceInfo> found;
        if (finder) {
            api.findWaitForSources(finder, 0);
            for (auto& source : NDIDiscovery::currentSources(api, finder))
                if (source.name == sourceName) found = source;
        }
        if (found) {
            if (!seen) {
                seen = true;
                toQueue([line = "NDI-Quelle " + inQuotes(sourceName) +
                                " im Netz gefunden, verbinde …"](NDIInput& self) { self.log(line); });
            }
            // A source that is connected but sends no audio keeps its receiver; reopening it would
            // only break the connection.
            if (receiver.handle() && api.recvGetNoConnections(receiver.handle()) >= 1) continue;
            destroyReceiver();
            createReceiver(found->url);
        } else if (seen) {
            // Reset so that the source's return is logged again. The current receiver stays open
            // meanwhile.
            seen = false;
            toQueue([line = "NDI-Quelle " + inQuotes(sourceName) +
                            " ist nicht mehr im Netz, suche weiter."](NDIInput& self) { self.log(line); });
        }
    }
    destroyReceiver();
    if (finder) api.findDestroy(finder);
    // Set last, so that a join in reapRuns(false) waits for no more NDI calls.
    run->ended = true;
}

} // namespace kelvane
