/*
 * Keeps a set of audio sinks, one per line code, in step with the settings and moves due sound
 * into them on a timer. apply() decides which lines may play; open() starts a sink, records how
 * and when it was opened and gets the pump going; tick() delivers the audio. sinks_, openedWith_
 * and openedAt_ share the line code as key, and a sink without an openedWith_ entry counts as one
 * to be opened anew. Stopped sinks stay in sinks_ for reuse. Methods take the non-recursive mutex_
 * themselves, so none of those that lock may be called with it held.
 */
#include "engine/interface_outputs/InterfaceOutputController.hpp"

#include <chrono>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "platform/audio/SerialQueue.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Key of the sermon line's sink in sinks_; tick() and feedOriginal() find the sink by it.
const std::string sermonLine(InterfaceLine::originalCode);

// Signed whole decibels for the log: 3 gives "+3", -6 gives "-6" and 0 gives "+0".
std::string interfaceGainText(double gainDb)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f", gainDb);
    return text;
}

} // namespace

// The 10 ms timer of the pump, on the pump's own thread. A stopped pump is noticed at the
// next wake-up by its generation; the timer is touched only on that thread.
struct InterfacePump {
    // Arms one wait; its handler runs a tick and calls run() again. The handler owns the timer but
    // holds the controller weakly, so a waiting pump never keeps the controller alive.
    static void run(std::weak_ptr<InterfaceOutputController> weak, std::shared_ptr<asio::steady_timer> timer,
                    std::uint64_t generation)
    {
        // Counted from the previous expiry, not from now, so a late wake-up does not shift the
        // rhythm: a wait due at 100 ms and handled at 104 ms is followed by one due at 110 ms.
        timer->expires_at(timer->expiry() + std::chrono::milliseconds(10));
        timer->async_wait([weak = std::move(weak), timer, generation](const boost::system::error_code& error) mutable {
            if (error) return;
            auto self = weak.lock();
            if (!self) return;
            {
                // The lock covers only the generation check and must be gone before tick(), which
                // takes the same mutex.
                std::lock_guard lock(self->mutex_);
                if (self->pump_ != generation) return;
            }
            self->tick(self->clock_->now());
            self.reset();
            run(std::move(weak), std::move(timer), generation);
        });
    }
};

// Shared ownership is required, because startPump() hands weak_from_this() to the pump thread.
std::shared_ptr<InterfaceOutputController> InterfaceOutputController::create(OutputDeviceProviderPtr provider,
                                                                             MakeSink makeSink, Log log, ClockPtr clock,
                                                                             bool runPump)
{
    return std::make_shared<InterfaceOutputController>(Private{}, std::move(provider), std::move(makeSink),
                                                       std::move(log), std::move(clock), runPump);
}

InterfaceOutputController::InterfaceOutputController(Private, OutputDeviceProviderPtr provider, MakeSink makeSink,
                                                     Log log, ClockPtr clock, bool runPump)
    : provider_(std::move(provider)), makeSink_(std::move(makeSink)), log_(std::move(log)), clock_(std::move(clock)),
      runPump_(runPump)
{
}

InterfaceOutputController::~InterfaceOutputController()
{
    // The sinks are copied out under the lock and stopped without it. Once destruction has begun
    // the pump's weak.lock() yields null, so its chain of waits ends by itself, and the queue is
    // shut down last.
    std::map<std::string, InterfaceSinkPtr> sinks;
    {
        std::lock_guard lock(mutex_);
        pump_.reset();
        sinks = sinks_;
    }
    for (auto& [code, sink] : sinks)
        if (sink->isRunning()) sink->stop();
    if (pumpQueue_) pumpQueue_->shutdown();
}

void InterfaceOutputController::setBase(Base base)
{
    std::lock_guard lock(mutex_);
    base_ = std::move(base);
}

// Works through the reasons not to play, from switched off to nothing wanted, and each of them
// closes every line, sets the base and returns. Only then are the lines opened or reopened one by
// one. The result compares the base at the start with the one at the end, so a repeated call with
// nothing new returns false.
bool InterfaceOutputController::apply(const InterfaceOutputSettings& s, bool live, bool monitor, bool online,
                                      double now)
{
    Base old;
    {
        std::lock_guard lock(mutex_);
        old = base_;
        // Set before any early return, so primarySink() follows the chosen language even while
        // nothing plays.
        primary_ = s.language;
    }
    auto changed = [&] {
        std::lock_guard lock(mutex_);
        return !(base_ == old);
    };
    const auto lines = s.lines();

    if (!s.enabled) {
        closeAll();
        std::lock_guard lock(mutex_);
        // Forgets the last failure, so the same text is logged again if it occurs after switching
        // back on.
        lastError_.reset();
        base_ = Base{State::off, "aus", s.deviceName, 0, std::nullopt};
        return !(base_ == old);
    }
    if (s.deviceUID.empty()) {
        closeAll();
        setBase(Base{State::missing, "kein Gerät gewählt", "", 0, std::nullopt});
        return changed();
    }

    const auto devices = provider_->outputDevices();
    auto device =
        std::find_if(devices.begin(), devices.end(), [&](const OutputDeviceInfo& d) { return d.uid == s.deviceUID; });
    // After the first pass without the device nothing runs and the state is missing, which keeps
    // the warning from repeating every second. If the device is absent from the start, the state
    // was off and only the status text tells of it.
    if (device == devices.end()) {
        const std::string name = s.deviceName.empty() ? std::string("unbekanntes Gerät") : s.deviceName;
        // Said once, when the device goes away while the output plays or waits.
        if (anyRunning() || old.state == State::waiting || old.state == State::running)
            log_(LogLevel::warning,
                 "Ausgang Interface: Gerät „" + name + "“ fehlt, läuft weiter, sobald es wieder da ist");
        closeAll();
        setBase(Base{State::missing, "Gerät fehlt: " + name, name, 0, std::nullopt});
        return changed();
    }
    const std::string& deviceName = device->name;
    const std::int64_t deviceChannels = device->channels;

    // One line that cannot play on this device keeps every line off until the choice changes.
    for (const auto& line : lines) {
        if (line.channels.targets(deviceChannels)) continue;
        closeAll();
        setBase(Base{State::missing,
                     "Kanal " + line.channels.code() + " gibt es an „" + deviceName + "“ nicht (" +
                         std::to_string(deviceChannels) + " Ausgänge)",
                     deviceName, deviceChannels, std::nullopt});
        return changed();
    }

    // A service or the online platform opens all lines; the monitor alone has only sermon sound.
    // With the lines "en" and "original" and just the monitor running, only "original" is opened.
    std::vector<InterfaceLine> wanted;
    if (live || online)
        wanted = lines;
    else if (monitor)
        for (const auto& line : lines)
            if (line.isOriginal()) wanted.push_back(line);
    if (wanted.empty()) {
        closeAll();
        std::lock_guard lock(mutex_);
        lastError_.reset();
        base_ = Base{State::waiting, "wartet auf Sitzung", deviceName, deviceChannels, std::nullopt};
        return !(base_ == old);
    }

    std::set<std::string> wantedCodes;
    for (const auto& line : wanted) wantedCodes.insert(line.language);
    // Gathered under the lock and stopped after it. The pump is left running for the remaining
    // lines, and erasing openedWith_ makes a line that returns go through open() again.
    std::vector<InterfaceSinkPtr> unwanted;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [code, sink] : sinks_) {
            if (wantedCodes.contains(code)) continue;
            openedWith_.erase(code);
            unwanted.push_back(sink);
        }
    }
    for (auto& sink : unwanted)
        if (sink->isRunning()) sink->stop();

    std::optional<std::string> failure;
    for (const auto& line : wanted) {
        const std::string& code = line.language;
        bool same = false, running = false;
        double lastRender = 0, opened = 0, retryAt = 0;
        {
            std::lock_guard lock(mutex_);
            // Device and channels decide whether a running sink can stay; a changed gain is set
            // further down without reopening.
            if (auto it = openedWith_.find(code); it != openedWith_.end())
                same = it->second.uid == device->uid && it->second.channels == line.channels;
            if (auto it = sinks_.find(code); it != sinks_.end()) {
                running = it->second->isRunning();
                lastRender = it->second->lastRenderAt();
            }
            if (auto it = openedAt_.find(code); it != openedAt_.end()) opened = it->second;
            retryAt = retryAt_;
        }
        // Time since opening counts as well, so a new sink gets its two seconds before the first
        // render. Opened at 100, last render at 103: at 104 it is fine, at 105.5 it is stalled.
        // Reopened at 105.5 with the old render time, it is measured from 105.5.
        const bool stalled =
            running && now - opened > stallSeconds && now - std::max(lastRender, opened) > stallSeconds;
        // A stall is reopened at once, without regard to retryAt.
        if (stalled) {
            log_(LogLevel::warning,
                 "Ausgang Interface: „" + deviceName + "“ spielt nicht mehr (" + code + "), neu geöffnet");
            if (auto text = open(line, device->uid, deviceName, now)) failure = std::move(text);
        } else if (same && running) {
            // Plays as configured: only the gain follows.
        } else if (now < retryAt) {
            // Still within the pause after a failed start. If the skipped line is silent, allPlay
            // below is false and the base keeps the text of that failure instead of flickering
            // between passes.
            continue;
        } else if (auto text = open(line, device->uid, deviceName, now)) {
            failure = std::move(text);
        }
        std::lock_guard lock(mutex_);
        if (auto it = sinks_.find(code); it != sinks_.end()) it->second->setGain(line.gainLinear());
    }

    {
        // Three outcomes: a failure in this pass sets the missing state, all wanted lines playing
        // sets running, and anything in between leaves the base as it was.
        std::lock_guard lock(mutex_);
        if (failure) {
            base_ = Base{State::missing, "Gerät nicht startbar: " + *failure, deviceName, deviceChannels, failure};
        } else {
            const bool allPlay = std::all_of(wanted.begin(), wanted.end(), [&](const InterfaceLine& line) {
                auto it = sinks_.find(line.language);
                return it != sinks_.end() && it->second->isRunning();
            });
            if (allPlay) {
                lastError_.reset();
                base_ = Base{State::running, "läuft", deviceName, deviceChannels, std::nullopt};
            }
        }
        return !(base_ == old);
    }
}

// Clearing pump_ is what stops the pump: its next wake-up finds no matching generation and does
// not arm another wait. With openedWith_ empty, a later apply() opens every line afresh. Calling
// it again when all is closed does nothing more.
void InterfaceOutputController::closeAll()
{
    std::vector<InterfaceSinkPtr> sinks;
    {
        std::lock_guard lock(mutex_);
        pump_.reset();
        for (const auto& [code, sink] : sinks_) sinks.push_back(sink);
        openedWith_.clear();
    }
    for (auto& sink : sinks)
        if (sink->isRunning()) sink->stop();
}

// Closes one line and leaves the pump to the others. A code without a sink is accepted, which
// open() relies on for a line's first start.
void InterfaceOutputController::closeLine(const std::string& code)
{
    InterfaceSinkPtr sink;
    {
        std::lock_guard lock(mutex_);
        openedWith_.erase(code);
        if (auto it = sinks_.find(code); it != sinks_.end()) sink = it->second;
    }
    if (sink && sink->isRunning()) sink->stop();
}

// Closes the line, then starts its existing sink or a newly made one. Success notes device,
// channels and time for the checks in apply(). A failed start returns its text, and since
// closeLine() has removed the openedWith_ entry, the next attempt is made once retryAt_ has
// passed.
std::optional<std::string> InterfaceOutputController::open(const InterfaceLine& line, const std::string& deviceUID,
                                                           const std::string& deviceName, double now)
{
    const std::string& code = line.language;
    closeLine(code);
    InterfaceSinkPtr sink;
    {
        std::lock_guard lock(mutex_);
        if (auto it = sinks_.find(code); it != sinks_.end()) sink = it->second;
    }
    if (!sink) sink = makeSink_();
    // Set before the start, so that the first sound already has the line's gain.
    sink->setGain(line.gainLinear());
    try {
        sink->start(deviceUID, line.channels);
    } catch (const std::exception& e) {
        std::string text = e.what();
        bool fresh = false;
        {
            std::lock_guard lock(mutex_);
            // An empty lastError_ differs from any text, so the first failure is always logged.
            // With a failure at 100, apply() leaves silent lines alone until 103.
            fresh = lastError_ != text;
            lastError_ = text;
            retryAt_ = now + retrySeconds;
            // The sink is kept even though it did not start, so the retry reuses it.
            sinks_[code] = sink;
        }
        // Each distinct failure is said once; the retries stay quiet.
        if (fresh) log_(LogLevel::error, "Ausgang Interface: „" + deviceName + "“ nicht startbar (" + text + ")");
        return text;
    }
    {
        std::lock_guard lock(mutex_);
        sinks_[code] = sink;
        openedWith_[code] = Opened{deviceUID, line.channels};
        openedAt_[code] = now;
    }
    // Comes after the sink is registered, so the first tick can find it; with a pump already
    // running it has no effect.
    startPump();
    log_(LogLevel::info, "Ausgang Interface: " + deviceName + ", " + code + " auf Kanal " + line.channels.title() +
                             ", " + interfaceGainText(line.gainDb) + " dB");
    return std::nullopt;
}

// Gives each start a new number. If the pump is stopped and restarted within 10 ms, the old wait
// wakes with number 4, finds 5 in pump_ and ends, so two chains never tick side by side.
void InterfaceOutputController::startPump()
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (pump_) return;
        generation = ++pumpGeneration_;
        // Set even without a thread of its own, so pumpRunning() answers the same when the owner
        // calls tick() itself.
        pump_ = generation;
        if (!runPump_) return;
        if (!pumpQueue_) pumpQueue_ = std::make_unique<SerialQueue>("KelvaneLive.InterfaceOutput.pump");
    }
    std::weak_ptr<InterfaceOutputController> weak = weak_from_this();
    auto& queue = *pumpQueue_;
    queue.post([weak, executor = queue.executor(), generation] {
        // Created on the pump thread with an expiry of now; run() adds the first 10 ms.
        auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::clock_type::now());
        InterfacePump::run(weak, std::move(timer), generation);
    });
}

// Collects due blocks and taps under the lock, then drains the taps and pushes without it. The
// shared pointers keep each sink and tap alive even if another thread replaces the maps in
// between.
void InterfaceOutputController::tick(double now)
{
    struct Block {
        InterfaceSinkPtr sink;
        std::vector<float> samples;
        double position = 0;
    };
    std::vector<Block> blocks;
    std::vector<std::pair<std::shared_ptr<LaneTap>, InterfaceSinkPtr>> taps;
    {
        std::lock_guard lock(mutex_);
        // Expects mutex_ to be held by the caller.
        auto playing = [&](const std::string& code) -> InterfaceSinkPtr {
            auto it = sinks_.find(code);
            return it != sinks_.end() && it->second->isRunning() ? it->second : nullptr;
        };
        if (auto sink = playing(sermonLine)) {
            if (auto due = originalFeed_.release(now)) blocks.push_back({sink, std::move(due->samples), due->position});
        } else {
            // A silent line drops what its feed holds, so it does not come back with old sound.
            originalFeed_.reset();
        }
        for (auto& [code, feed] : remoteFeeds_) {
            if (auto sink = playing(code)) {
                if (auto due = feed.release(now)) blocks.push_back({sink, std::move(due->samples), due->position});
            } else {
                feed.reset();
            }
        }
        // Taps are drained even for a line that does not play, so they never back up.
        for (const auto& [code, tap] : feeds_)
            if (auto it = sinks_.find(code); it != sinks_.end()) taps.emplace_back(tap, it->second);
    }
    for (auto& block : blocks) block.sink->push(block.samples, block.position);
    std::vector<float> samples;
    for (auto& [tap, sink] : taps) {
        auto drained = tap->drain(now);
        if (!drained) continue;
        const auto& chunk = drained->chunk;
        // One buffer serves all taps and is resized to each chunk.
        samples.resize(chunk.samples.size());
        // Scales 16-bit samples to -1 up to just under 1: -32768 gives -1.0 and 16384 gives 0.5.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(chunk.samples[i]) / 32768.0f;
        sink->push(samples, chunk.time);
    }
}

void InterfaceOutputController::feedOriginal(const AudioChunk& chunk)
{
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(sermonLine);
    if (it == sinks_.end() || !it->second->isRunning()) return;
    originalFeed_.add(chunk);
}

void InterfaceOutputController::feedRemote(const std::string& code, std::span<const float> samples, double rate)
{
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(code);
    if (it == sinks_.end() || !it->second->isRunning()) return;
    // The feed for a code is created by its first audio.
    remoteFeeds_[code].add(samples, rate);
}

bool InterfaceOutputController::anyRunning() const
{
    std::lock_guard lock(mutex_);
    return std::any_of(sinks_.begin(), sinks_.end(), [](const auto& entry) { return entry.second->isRunning(); });
}

bool InterfaceOutputController::isActive() const
{
    // A missing device does not count as active, and SessionInterfaceOutputs::carries() then stops
    // holding the lanes.
    std::lock_guard lock(mutex_);
    return base_.state == State::running || base_.state == State::waiting;
}

InterfaceSinkPtr InterfaceOutputController::primarySink() const
{
    // The sink may be stopped; callers check isRunning() themselves.
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(primary_);
    return it == sinks_.end() ? nullptr : it->second;
}

// Copies the map first, because the meters are read outside the lock. takeLevel() starts a new
// measuring span, so a second regular caller would take levels away from the first.
std::map<std::string, LevelStats::Level> InterfaceOutputController::levels() const
{
    std::map<std::string, InterfaceSinkPtr> sinks;
    {
        std::lock_guard lock(mutex_);
        sinks = sinks_;
    }
    std::map<std::string, LevelStats::Level> out;
    for (const auto& [code, sink] : sinks) out[code] = sink->isRunning() ? sink->takeLevel() : LevelStats::Level{};
    return out;
}

InterfaceOutputController::Base InterfaceOutputController::base() const
{
    std::lock_guard lock(mutex_);
    return base_;
}

bool InterfaceOutputController::pumpRunning() const
{
    std::lock_guard lock(mutex_);
    return pump_.has_value();
}

void InterfaceOutputController::setFeeds(std::map<std::string, std::shared_ptr<LaneTap>> feeds)
{
    // Replaces the whole map, so a lane missing from the new one is no longer drained.
    std::lock_guard lock(mutex_);
    feeds_ = std::move(feeds);
}

void InterfaceOutputController::clearRemoteFeeds()
{
    std::lock_guard lock(mutex_);
    remoteFeeds_.clear();
}

} // namespace kelvane
