#pragma once

// What plays a cloned voice's listening sample in the window: the bytes as the engine answered
// them, played to their end on the default output, with no stop control; a new sample ends the
// one playing; bytes that cannot be played are dropped without a message. The player lives as
// long as the sample section, so a sample keeps playing while the page goes on.
//
// Thread safety: playSample() is called on the GUI thread and returns at once; decoding and
// playing run on the player's own thread.

#include <memory>
#include <string>

namespace kelvane {

class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    virtual void playSample(std::string data) = 0;
};

using PreviewPlayerPtr = std::shared_ptr<PreviewPlayer>;

// The default PulseAudio output.
PreviewPlayerPtr makePulsePreviewPlayer();

} // namespace kelvane
