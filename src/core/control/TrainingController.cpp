#include "core/control/TrainingController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

TrainingController::Task<TrainingData> TrainingController::training() { co_return TrainingData{}; }

TrainingController::Task<void> TrainingController::setTraining(TrainingData)
{
    throw ControllerError::unavailable("Training nicht verfügbar");
    co_return;
}

TrainingController::Task<TrainingTranslation> TrainingController::trainingTranslate(std::string, std::string)
{
    throw ControllerError::unavailable("Testsatz nicht verfügbar");
    co_return TrainingTranslation{};
}

} // namespace kelvane
