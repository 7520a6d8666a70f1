#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/speech/SpeechDecoder.hpp"

namespace kelvane::test {

// A decoder without a model: a loud block (any sample beyond ±3000) is speech and becomes
// one word "w<n>" of the utterance, spanning that block's frames; a quiet block is a pause.
// Frames at 100 per second count from the last startStream().
class FakeSpeechDecoder final : public SpeechDecoder {
public:
    struct Counters {
        int streams = 0;
        std::size_t samples = 0;
    };
    explicit FakeSpeechDecoder(Counters* counters = nullptr) : counters_(counters) {}

    double frameRate() const override { return 100; }
    void startStream() override
    {
        frames_ = 0;
        words_.clear();
        if (counters_) counters_->streams += 1;
    }
    void startUtterance() override { words_.clear(); }
    void process(const std::int16_t* samples, std::size_t count) override
    {
        bool loud = false;
        for (std::size_t i = 0; i < count; ++i) loud = loud || std::abs(int(samples[i])) > 3000;
        int first = frames_;
        frames_ += static_cast<int>(count * 100 / 16000);
        inSpeech_ = loud;
        if (loud) words_.push_back(Word{"w" + std::to_string(words_.size() + 1), first, frames_ - 1});
        if (counters_) counters_->samples += count;
    }
    bool inSpeech() const override { return inSpeech_; }
    std::string hypothesis() override
    {
        std::string out;
        for (const auto& w : words_) out += (out.empty() ? "" : " ") + w.text;
        return out;
    }
    Utterance endUtterance() override
    {
        Utterance u{hypothesis(), words_};
        words_.clear();
        return u;
    }

private:
    Counters* counters_;
    int frames_ = 0;
    bool inSpeech_ = false;
    std::vector<Word> words_;
};

} // namespace kelvane::test
