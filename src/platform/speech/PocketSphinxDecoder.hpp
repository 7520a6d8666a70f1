#pragma once

#include <memory>

#include "platform/speech/SpeechDecoder.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/SpeechModels.hpp"

struct ps_decoder_s;

namespace kelvane {

class PocketSphinxDecoder final : public SpeechDecoder {
public:
    // Loads the model (about a second for the en-US model). `fast` leaves out the second
    // decoding passes: results settle sooner and are a little less accurate.
    PocketSphinxDecoder(const SpeechModel& model, bool fast);
    ~PocketSphinxDecoder() override;
    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    double frameRate() const override { return frameRate_; }
    void startStream() override;
    void startUtterance() override;
    void process(const std::int16_t* samples, std::size_t count) override;
    bool inSpeech() const override;
    std::string hypothesis() override;
    Utterance endUtterance() override;

    // Decoders stay loaded for the life of the process and are handed out one recognition
    // at a time, so a second recognition of the same model starts at once.
    static SpeechDecoderPtr acquire(const SpeechModel& model, bool fast);

private:
    ps_decoder_s* decoder_ = nullptr;
    double frameRate_ = 100;
    bool inUtterance_ = false;
};

} // namespace kelvane
