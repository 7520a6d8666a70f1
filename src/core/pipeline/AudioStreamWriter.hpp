#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// One language's continuous audio stream as the voice lanes write it. The stream's time is
// the amount of audio written, not the chunks' own times: pauses must be written as silence.
class AudioStreamWriter {
public:
    virtual ~AudioStreamWriter() = default;

    // May throw; a failed append leaves the stream open, the caller decides whether to go on.
    virtual boost::asio::awaitable<void> append(AudioChunk chunk) = 0;
    virtual boost::asio::awaitable<void> appendSilence(double seconds) = 0;
    // Seconds of audio (speech and silence) written so far.
    virtual boost::asio::awaitable<double> writtenSeconds() = 0;
    // Ends the stream; never throws. Later appends do nothing.
    virtual boost::asio::awaitable<void> stop() = 0;
};

using AudioStreamWriterPtr = std::shared_ptr<AudioStreamWriter>;

} // namespace kelvane
