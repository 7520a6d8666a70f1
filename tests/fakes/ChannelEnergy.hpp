/*
 * Opens a capture on a named source and adds up the squared samples of each channel as the audio
 * callback delivers them. The callback and the readers share the sums under one mutex.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/PulseCaptureSystem.hpp"

namespace kelvane::test {

// Sums the energy of each channel of a source, as the capture path delivers it.
class ChannelEnergy {
public:
    explicit ChannelEnergy(const std::string& source)
    {
        AudioCaptureSystem::Callbacks callbacks;
        callbacks.audio = [this](const float* frames, std::size_t count) {
            std::lock_guard lock(mutex_);
            // Until the constructor has set channels_ it is 0, so frames that arrive earlier add
            // nothing and never index the empty energy_.
            for (std::size_t f = 0; f < count; ++f)
                for (std::size_t c = 0; c < channels_; ++c)
                    energy_[c] += double(frames[f * channels_ + c]) * frames[f * channels_ + c];
        };
        callbacks.lost = [] {};
        capture_ = system_.open(source, std::move(callbacks));
        std::lock_guard lock(mutex_);
        channels_ = static_cast<std::size_t>(capture_->format().channels);
        energy_.assign(channels_, 0.0);
    }
    std::vector<double> energy() const
    {
        std::lock_guard lock(mutex_);
        return energy_;
    }

private:
    PulseCaptureSystem system_;
    mutable std::mutex mutex_;
    std::size_t channels_ = 0;
    std::vector<double> energy_;
    // Declared last so that it is destroyed first, while the mutex and the sums its callback uses
    // still exist.
    std::unique_ptr<AudioCaptureSystem::Capture> capture_;
};

} // namespace kelvane::test
