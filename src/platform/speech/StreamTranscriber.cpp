#include "platform/speech/StreamTranscriber.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvane {

namespace {
// Half a sample at 16 kHz: chunk times closer than this belong to one continuous stretch.
constexpr double continuity = 0.5 / 16000;
} // namespace

StreamTranscriber::StreamTranscriber(SpeechDecoder& decoder, Emit emit) : decoder_(decoder), emit_(std::move(emit)) {}

void StreamTranscriber::feed(const AudioChunk& chunk)
{
    if (!streaming_ || std::abs(chunk.time - fedUntil_) > continuity) {
        if (streaming_) {
            closeUtterance();
            emitReleased(true);
        }
        decoder_.startStream();
        decoder_.startUtterance();
        streaming_ = true;
        base_ = chunk.time;
        fedUntil_ = chunk.time;
    }
    decoder_.process(chunk.samples.data(), chunk.samples.size());
    fedUntil_ = chunk.time + chunk.duration();
    emitReleased();
    bool speech = decoder_.inSpeech();
    if (speech && !speaking_) {
        speaking_ = true;
        utteranceStart_ = chunk.time;
        lastPartial_.clear();
    }
    if (!speaking_) return;
    if (!speech || fedUntil_ - utteranceStart_ >= std::min(maxUtterance, decoder_.longestUtterance())) {
        closeUtterance(speech);
        decoder_.startUtterance();
        return;
    }
    auto hyp = decoder_.hypothesis();
    emitReleased();
    if (!hyp.empty() && hyp != lastPartial_) {
        lastPartial_ = hyp;
        emit_(RecognitionEvent::partial(hyp, fedUntil_, decoder_.hypothesisLanguages()));
    }
}

void StreamTranscriber::closeUtterance(bool inSpeech)
{
    auto utterance = inSpeech ? decoder_.cutUtterance() : decoder_.endUtterance();
    // Ending the utterance waits for the decode in hand, and its answer may let go what the
    // decoder held (a sentence before the utterance, one its partials agreed on at its front):
    // older audio than the utterance's rest, so it goes first.
    emitReleased();
    bool wasSpeaking = std::exchange(speaking_, false);
    lastPartial_.clear();
    if (!wasSpeaking) return;
    if (!utterance.text.empty()) emit(utterance, utteranceStart_, fedUntil_);
    // A sentence the decoder holds open over a short pause is still the open text. Left as
    // the utterance's last partial, decoded seconds before and closed with a mark of Whisper's
    // own ("Liebe Gemeinde, heute."), it would be taken for a sentence's end in the quiet that
    // follows, and the sentence's rest, given later, for a sentence of its own.
    if (auto held = decoder_.heldText(); !held.empty())
        emit_(RecognitionEvent::partial(std::move(held), fedUntil_, decoder_.hypothesisLanguages()));
}

void StreamTranscriber::emit(const SpeechDecoder::Utterance& utterance, double start, double end)
{
    if (!utterance.words.empty()) {
        double rate = decoder_.frameRate();
        start = base_ + utterance.words.front().startFrame / rate;
        end = base_ + (utterance.words.back().endFrame + 1) / rate;
    }
    emit_(RecognitionEvent::final(utterance.text, start, end, utterance.languages));
}

void StreamTranscriber::emitReleased(bool all)
{
    auto released = decoder_.takeReleased(all);
    if (released && !released->text.empty()) emit(*released, fedUntil_, fedUntil_);
}

void StreamTranscriber::finish()
{
    if (streaming_) {
        closeUtterance();
        emitReleased(true);
    }
    streaming_ = false;
}

void StreamTranscriber::abandon()
{
    if (streaming_) decoder_.endUtterance();
    speaking_ = false;
    streaming_ = false;
}

} // namespace kelvane
