/*
 * Reading yields a fixed document, while changing it throws.
 */
#include "core/control/InterfaceOutputsController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

InterfaceOutputsController::Task<InterfaceOutputsController::Bytes> InterfaceOutputsController::interfaceOutputJSON()
{
    // Keeps all four keys present, with null or an empty array as value.
    co_return R"({"settings":null,"status":null,"devices":[],"languages":[]})";
}

InterfaceOutputsController::Task<InterfaceOutputsController::Bytes> InterfaceOutputsController::setInterfaceOutput(
    Bytes)
{
    throw ControllerError::unavailable("Ausgang zum Interface nicht verfügbar");
    // Unreachable; it keeps the function a coroutine, so the refusal reaches the awaiting caller.
    co_return Bytes{};
}

} // namespace kelvane
