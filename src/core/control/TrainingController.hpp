#pragma once

// The approved example translations and the ignored training suggestions (training.json), and
// a test sentence translated the way a live sentence would be, for the training page. The
// defaults answer as a session without training: no data, refused writes and test sentences.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/control/TrainingTranslation.hpp"
#include "core/translation/TrainingData.hpp"

namespace kelvane {

class TrainingController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~TrainingController() = default;

    virtual Task<TrainingData> training();
    // Stores the data cleaned (TrainingData::sanitized); live translation uses the examples
    // from the next sentence on. A failed write of the file is logged, not thrown.
    virtual Task<void> setTraining(TrainingData data);
    // ControllerError::badRequest for a sentence or language TrainingTranslation::checked
    // refuses; ControllerError::unavailable when no translator could translate it.
    virtual Task<TrainingTranslation> trainingTranslate(std::string text, std::string language);
};

using TrainingControllerPtr = std::shared_ptr<TrainingController>;

} // namespace kelvane
