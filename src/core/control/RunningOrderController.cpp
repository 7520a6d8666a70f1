#include "core/control/RunningOrderController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

namespace {

constexpr const char* runningOrderMissing = "Ablauf nicht verfügbar";

} // namespace

RunningOrderController::Task<RunningOrder> RunningOrderController::runningOrder() { co_return RunningOrder{}; }

RunningOrderController::Task<RunningOrderController::RunningOrderSet> RunningOrderController::setRunningOrder(Bytes)
{
    throw ControllerError::unavailable(runningOrderMissing);
    co_return RunningOrderSet{};
}

RunningOrderController::Task<std::vector<std::string>> RunningOrderController::runningOrderShown(
    std::string, std::optional<std::string>, std::optional<double>)
{
    throw ControllerError::unavailable(runningOrderMissing);
    co_return std::vector<std::string>{};
}

RunningOrderController::Task<std::vector<std::string>> RunningOrderController::runningOrderShownList()
{
    co_return std::vector<std::string>{};
}

RunningOrderController::Task<std::vector<std::string>> RunningOrderController::runningOrderWarnings()
{
    co_return std::vector<std::string>{};
}

} // namespace kelvane
