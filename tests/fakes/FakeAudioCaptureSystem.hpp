/*
 * Keeps a device list, a default UID and at most one current capture in memory, and drives the
 * capture callbacks by hand. A test sets the devices, the code under test opens one, and push()
 * then feeds audio straight into that capture's callback on the calling thread. One mutex guards
 * all the state, and a condition variable signals each change of the open capture to waitOpen().
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioCaptureSystem.hpp"
#include "platform/audio/DeviceInputError.hpp"

namespace kelvane::test {

// An audio system whose devices the test plugs in and out and whose audio the test
// pushes, from the test's thread, as the real-time callback would.
class FakeAudioCaptureSystem final : public AudioCaptureSystem {
public:
    struct Device {
        AudioDeviceInfo info;
        double sampleRate = 48000;
    };

    void setDevices(std::vector<Device> devices, std::optional<std::string> defaultUID)
    {
        std::lock_guard lock(mutex_);
        devices_ = std::move(devices);
        default_ = std::move(defaultUID);
    }

    // Unplugs the open device: the capture reports its loss.
    void unplug(bool reportLoss = true)
    {
        std::unique_lock lock(mutex_);
        devices_.clear();
        default_.reset();
        if (open_ && reportLoss) {
            // Copied out because the handler may destroy the capture, and with it the callbacks.
            // The lock is released before the call since ~FakeCapture takes the same mutex, which
            // is not recursive.
            auto lost = open_->callbacks.lost;
            open_ = nullptr;
            changed_.notify_all();
            lock.unlock();
            if (lost) lost();
        }
    }

    // Tells the watchers that devices came or went, as a hot-plug event would.
    void announceChange()
    {
        // Live callbacks are collected under the lock but run after it is released, so a watcher
        // can call inputDevices() or open() without deadlocking.
        std::vector<std::function<void()>> watchers;
        {
            std::lock_guard lock(mutex_);
            for (auto& w : watchers_)
                if (auto alive = w.lock()) watchers.push_back(*alive);
        }
        for (auto& w : watchers) w();
    }

    std::shared_ptr<void> watchDevices(std::function<void()> changed) override
    {
        // The list holds only a weak reference, so the returned token is what keeps the
        // registration alive. Once the caller drops it, announceChange() skips the entry.
        auto token = std::make_shared<std::function<void()>>(std::move(changed));
        std::lock_guard lock(mutex_);
        watchers_.push_back(token);
        return token;
    }

    // Interleaved frames for the open capture; false when none is open.
    bool push(const std::vector<float>& interleaved)
    {
        std::lock_guard lock(mutex_);
        if (!open_ || open_->format_.channels <= 0) return false;
        // The count is in frames, not samples: 6 floats on 2 channels are passed as 3 frames. The
        // callback runs with mutex_ held, so it must not call back into this object or destroy the
        // capture.
        open_->callbacks.audio(interleaved.data(),
                               interleaved.size() / static_cast<std::size_t>(open_->format_.channels));
        return true;
    }

    bool isOpen() const
    {
        std::lock_guard lock(mutex_);
        return open_ != nullptr;
    }
    // Waits (bounded) until a capture is open, or none is.
    bool waitOpen(bool open, std::chrono::milliseconds guard = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return (open_ != nullptr) == open; });
    }
    int opens() const
    {
        std::lock_guard lock(mutex_);
        return opens_;
    }

    std::vector<AudioDeviceInfo> inputDevices() override
    {
        std::lock_guard lock(mutex_);
        std::vector<AudioDeviceInfo> out;
        for (const auto& d : devices_) out.push_back(d.info);
        return out;
    }
    std::optional<std::string> defaultInputUID() override
    {
        std::lock_guard lock(mutex_);
        return default_;
    }

    std::unique_ptr<Capture> open(const std::optional<std::string>& uid, Callbacks callbacks) override
    {
        std::lock_guard lock(mutex_);
        // An explicit UID wins over the default. With neither, or with a UID that matches no
        // device, open() throws noDevice and opens_ stays unchanged.
        auto wanted = uid ? uid : default_;
        if (!wanted) throw DeviceInputError::noDevice();
        for (const auto& d : devices_)
            if (d.info.uid == *wanted) {
                auto capture =
                    std::make_unique<FakeCapture>(*this, Format{d.sampleRate, d.info.channels}, std::move(callbacks));
                open_ = capture.get();
                ++opens_;
                changed_.notify_all();
                return capture;
            }
        throw DeviceInputError::noDevice();
    }

private:
    struct FakeCapture final : Capture {
        FakeCapture(FakeAudioCaptureSystem& system, Format format, Callbacks callbacks)
            : system(system), format_(format), callbacks(std::move(callbacks))
        {
        }
        ~FakeCapture() override
        {
            std::lock_guard lock(system.mutex_);
            // Clears the pointer only if it still refers to this capture. When a second capture
            // was opened before the first was destroyed, the newer one stays current.
            if (system.open_ == this) system.open_ = nullptr;
            system.changed_.notify_all();
        }
        Format format() const override { return format_; }

        FakeAudioCaptureSystem& system;
        Format format_;
        Callbacks callbacks;
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::weak_ptr<std::function<void()>>> watchers_;
    std::vector<Device> devices_;
    std::optional<std::string> default_;
    // Not owning: the caller of open() holds the capture, and its destructor resets this pointer.
    FakeCapture* open_ = nullptr;
    int opens_ = 0;
};

} // namespace kelvane::test
