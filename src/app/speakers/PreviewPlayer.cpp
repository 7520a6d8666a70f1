/*
 * Adapts a ClipPlayer to the PreviewPlayer interface, so callers hold only the shared interface
 * pointer and never see the audio class.
 */
#include "app/speakers/PreviewPlayer.hpp"

#include "platform/audio/ClipPlayer.hpp"

namespace kelvane {

namespace {

class PulsePreviewPlayer final : public PreviewPlayer {
public:
    void playSample(std::string data) override { player_.play(std::move(data)); }

private:
    ClipPlayer player_;
};

} // namespace

PreviewPlayerPtr makePulsePreviewPlayer() { return std::make_shared<PulsePreviewPlayer>(); }

} // namespace kelvane
