#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "core/speakers/VideoSpeakerClient.hpp"

namespace kelvane {

// The test double of the picture judge ("Attrappe"): scripted answers after a delay, with
// call counters. Safe to share between threads: the counters are guarded by `lock_`, the
// responders are called outside it.
class FakeVideoSpeaker final : public VideoSpeakerClient {
public:
    // The call number (from 0) and the request; nothing gives a verdict that never votes.
    using FrameResponder = std::function<std::optional<VideoVerdict>(int, const VideoFrameRequest&)>;
    using TextResponder = std::function<SpeakerTextExpectation(const SpeakerTextRequest&)>;

    FakeVideoSpeaker(double delaySeconds, FrameResponder frameResponder, TextResponder textResponder = {});

    std::string name() const override { return "Attrappe"; }
    bool isAvailable() const override { return true; }
    // The delay waits on a steady timer of the calling coroutine's executor; cancellable.
    boost::asio::awaitable<VideoVerdict> frame(VideoFrameRequest request) override;
    // Without a responder, the local phrase rules answer.
    boost::asio::awaitable<SpeakerTextExpectation> text(SpeakerTextRequest request) override;

    int frames() const;
    int texts() const;

private:
    boost::asio::awaitable<void> wait() const;

    const double delay_;
    const FrameResponder frameResponder_;
    const TextResponder textResponder_;
    mutable std::mutex lock_;
    int frameCount_ = 0; // guarded by lock_
    int textCount_ = 0;  // guarded by lock_
};

} // namespace kelvane
