#include "core/control/VideoSpeakerController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

VideoSpeakerController::Task<VideoSpeakerController::Bytes> VideoSpeakerController::videoSpeakerJSON()
{
    co_return R"({"settings":null,"status":null,"ndiAvailable":false})";
}

VideoSpeakerController::Task<VideoSpeakerController::Bytes> VideoSpeakerController::setVideoSpeaker(Bytes)
{
    throw ControllerError::unavailable("Sprecher über das Bild nicht verfügbar");
    co_return Bytes{};
}

VideoSpeakerController::Task<std::optional<VideoPreviewFrame>> VideoSpeakerController::videoPreview()
{
    co_return std::nullopt;
}

} // namespace kelvane
