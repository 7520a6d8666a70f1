#pragma once

// Turns 16 kHz chunks into recognition events with one decoder: an utterance begins when
// the decoder hears speech and ends at the next pause; the running hypothesis becomes a
// partial whenever it changes, the finished utterance a final with its word times, and a
// sentence the decoder holds open past the utterance's end the partial after it. All times
// are on the axis of the chunks: the decoder's frames count from the first chunk of a
// stretch, and a jump of the chunk times (dropped chunks) starts a new stretch there.
// Single-threaded: one recognition drives it.

#include <functional>

#include "core/records/AudioChunk.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "platform/speech/SpeechDecoder.hpp"

namespace kelvane {

class StreamTranscriber {
public:
    using Emit = std::function<void(RecognitionEvent)>;

    // Longest utterance before it is closed even without a pause, seconds.
    static constexpr double maxUtterance = 50;

    StreamTranscriber(SpeechDecoder& decoder, Emit emit);

    // One 16 kHz chunk with samples.
    void feed(const AudioChunk& chunk);
    // The audio ended: the utterance in progress becomes its final.
    void finish();
    // The audio is dropped: the utterance in progress is discarded.
    void abandon();

private:
    // In speech: the utterance reached its longest and is cut, not ended.
    void closeUtterance(bool inSpeech = false);
    void emit(const SpeechDecoder::Utterance& utterance, double start, double end);
    void emitReleased(bool all = false);

    SpeechDecoder& decoder_;
    Emit emit_;
    bool streaming_ = false;
    // Chunk time of the first chunk of the current stretch; frames count from here.
    double base_ = 0;
    // Where the audio fed so far ends, on the chunk axis.
    double fedUntil_ = 0;
    bool speaking_ = false;
    double utteranceStart_ = 0;
    std::string lastPartial_;
};

} // namespace kelvane
