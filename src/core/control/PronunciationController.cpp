/*
 * Default answers of the pronunciation helper: reads come back empty, while suggesting and
 * previewing throw.
 */
#include "core/control/PronunciationController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

using Bytes = PronunciationController::Bytes;
// Return types written before the qualified method name are looked up outside the class, so its
// nested names need aliases here.
template <class T> using Task = PronunciationController::Task<T>;

Task<Bytes> PronunciationController::pronunciationInfoJSON() { co_return "{}"; }

Task<Bytes> PronunciationController::pronunciationSuggest(Bytes)
{
    throw ControllerError::unavailable("Aussprache-Helfer nicht verfügbar");
    co_return Bytes{};
}

Task<Bytes> PronunciationController::pronunciationPreview(Bytes)
{
    throw ControllerError::unavailable("Hörprobe nicht verfügbar");
    co_return Bytes{};
}

// nullopt reports that no audio exists for the id, as distinct from empty audio data.
Task<std::optional<Bytes>> PronunciationController::pronunciationPreviewAudio(std::string) { co_return std::nullopt; }

} // namespace kelvane
