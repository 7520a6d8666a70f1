#pragma once

// Our seam over the decoder library: continuous audio in, voice-activity state, the running
// hypothesis and the words of a finished utterance with their frames. Frames count from the
// last startStream(). One decoder serves one recognition at a time; not thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/RecognitionEvent.hpp"

namespace kelvane {

class SpeechDecoder {
public:
    struct Word {
        std::string text;
        // First and last frame (inclusive) since the last startStream().
        int startFrame = 0;
        int endFrame = 0;
        bool operator==(const Word&) const = default;
    };
    struct Utterance {
        std::string text;
        // Spoken words only (no silence, sentence marks or fillers).
        std::vector<Word> words;
        // How German or English the utterance's audio sounds, from decoders that can tell.
        std::optional<SpokenLanguages> languages = std::nullopt;
    };

    virtual ~SpeechDecoder() = default;

    // Frames per second of the frame numbers.
    virtual double frameRate() const = 0;
    // Restarts the frame count and the voice-activity state for a new stretch of audio.
    virtual void startStream() = 0;
    virtual void startUtterance() = 0;
    // 16 kHz mono samples.
    virtual void process(const std::int16_t* samples, std::size_t count) = 0;
    // Whether the audio processed last contained speech.
    virtual bool inSpeech() const = 0;
    // Best hypothesis of the utterance so far; empty when there is none.
    virtual std::string hypothesis() = 0;
    // How German or English the audio of the current hypothesis sounds; none from decoders
    // that cannot tell.
    virtual std::optional<SpokenLanguages> hypothesisLanguages() const { return std::nullopt; }
    virtual Utterance endUtterance() = 0;
    // Ends the utterance in running speech, at its longest: a decoder that decodes whole
    // segments cuts where the audio is quietest and keeps what follows the cut for the next
    // utterance, so no word is split and no audio is lost.
    virtual Utterance cutUtterance() { return endUtterance(); }
    // A final the decoder held back and now lets go outside an utterance's end: a sentence it
    // kept open across a cut, until the speech after it showed that the sentence had ended.
    // `all`: the audio ends here, everything held goes. What it lets go while it ends an
    // utterance is older than that utterance, and is taken before it.
    virtual std::optional<Utterance> takeReleased(bool /*all*/) { return std::nullopt; }
    // The sentence it holds back, without its closing mark, as the text of the speech so far
    // that no final has given yet; empty when it holds none.
    virtual std::string heldText() const { return {}; }
    // Longest utterance, seconds, before it is closed even without a pause; decoders that
    // decode whole segments keep theirs short, and may shorten it while they fall behind.
    virtual double longestUtterance() const { return 50; }
};

using SpeechDecoderPtr = std::unique_ptr<SpeechDecoder>;

} // namespace kelvane
