#pragma once

#include <memory>
#include <string>

#include "core/records/AudioChunk.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

// An audio input: a device channel, an NDI source or a replayed file.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    // Display name of the source.
    virtual std::string name() const = 0;
    // Delivers audio until stop(); a live source never finishes the stream by itself.
    virtual AsyncStream<AudioChunk> start() = 0;
    // Stops delivery and finishes the stream.
    virtual void stop() = 0;
};

using AudioSourcePtr = std::shared_ptr<AudioSource>;

} // namespace kelvane
