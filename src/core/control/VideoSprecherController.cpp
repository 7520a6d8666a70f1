#include "core/control/VideoSprecherController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

VideoSprecherController::Task<VideoSprecherController::Bytes> VideoSprecherController::videoSprecherJSON()
{
    co_return R"({"settings":null,"status":null,"ndiAvailable":false})";
}

VideoSprecherController::Task<VideoSprecherController::Bytes> VideoSprecherController::setVideoSprecher(Bytes)
{
    throw ControllerError::unavailable("Sprecher über das Bild nicht verfügbar");
    co_return Bytes{};
}

VideoSprecherController::Task<std::optional<VideoVorschauBild>> VideoSprecherController::videoVorschau()
{
    co_return std::nullopt;
}

} // namespace kelvane
