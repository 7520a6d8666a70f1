#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/records/AudioChunk.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    virtual std::string name() const = 0;
    // Recognizes while `audio` delivers chunks and ends with exactly one `ended` event.
    // `contextualStrings` are words and names to favour. A consumer that stops reading
    // cancels the recognition. After each chunk it reports how far it has listened, by
    // `progress` or by a partial text at the chunk's end, so the session's sentence cuts
    // follow the audio it has heard; a recognizer that never does has its open text cut only
    // by its own next text.
    virtual AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk> audio, const SourceLanguage& language,
                                                    std::vector<std::string> contextualStrings) = 0;
};

using SpeechRecognizerPtr = std::shared_ptr<SpeechRecognizer>;

} // namespace kelvane
