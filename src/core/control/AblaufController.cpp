/*
 * Answers for a controller without an Ablauf: the reading operations return empty results, while
 * setAblauf() and ablaufGezeigt() ignore their arguments and throw the "unavailable" error.
 */
#include "core/control/AblaufController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

namespace {

constexpr const char* ablaufMissing = "Ablauf nicht verfügbar";

} // namespace

AblaufController::Task<Ablauf> AblaufController::ablauf() { co_return Ablauf{}; }

AblaufController::Task<AblaufController::AblaufGesetzt> AblaufController::setAblauf(Bytes)
{
    throw ControllerError::unavailable(ablaufMissing);
    // Never reached, but a co_return in the body is what makes this a coroutine. Without it the
    // exception would leave the call itself instead of passing through the coroutine's promise.
    co_return AblaufGesetzt{};
}

AblaufController::Task<std::vector<std::string>> AblaufController::ablaufGezeigt(std::string,
                                                                                 std::optional<std::string>,
                                                                                 std::optional<double>)
{
    throw ControllerError::unavailable(ablaufMissing);
    co_return std::vector<std::string>{};
}

AblaufController::Task<std::vector<std::string>> AblaufController::ablaufGezeigtListe()
{
    co_return std::vector<std::string>{};
}

AblaufController::Task<std::vector<std::string>> AblaufController::ablaufWarnungen()
{
    co_return std::vector<std::string>{};
}

} // namespace kelvane
