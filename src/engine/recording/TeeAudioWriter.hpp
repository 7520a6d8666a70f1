#pragma once

#include <functional>
#include <utility>

#include "core/pipeline/AudioStreamWriter.hpp"

namespace kelvane {

// Hands every chunk that its inner writer accepted to a callback (the lane's taps and raw
// audio subscribers). Silence is not handed on: the taps place the spoken chunks by their
// stream times and fill the gaps themselves.
class TeeAudioWriter final : public AudioStreamWriter {
public:
    using OnChunk = std::function<void(const AudioChunk&)>;

    TeeAudioWriter(AudioStreamWriterPtr inner, OnChunk onChunk) : inner_(std::move(inner)), onChunk_(std::move(onChunk))
    {
    }

    boost::asio::awaitable<void> append(AudioChunk chunk) override
    {
        // A failed append throws past the callback: the taps get nothing of that chunk.
        co_await inner_->append(chunk);
        if (onChunk_) onChunk_(chunk);
    }
    boost::asio::awaitable<void> appendSilence(double seconds) override { return inner_->appendSilence(seconds); }
    boost::asio::awaitable<double> writtenSeconds() override { return inner_->writtenSeconds(); }
    boost::asio::awaitable<void> stop() override { return inner_->stop(); }

    const AudioStreamWriterPtr& inner() const { return inner_; }

private:
    AudioStreamWriterPtr inner_;
    OnChunk onChunk_;
};

} // namespace kelvane
