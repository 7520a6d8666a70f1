/*
 * Refuses glossary suggestions by exception.
 */
#include "core/control/GlossaryController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

GlossaryController::Task<GlossaryController::Bytes> GlossaryController::glossarySuggestions(std::int64_t, std::int64_t)
{
    throw ControllerError::unavailable("Glossar-Vorschläge nicht verfügbar");
    // Never reached, but co_return makes this a coroutine, so the throw surfaces when awaited.
    co_return Bytes{};
}

} // namespace kelvane
