/*
 * Stores kind and text; the base copies the text before it is moved.
 */
#include "core/control/ControllerError.hpp"

#include <utility>

namespace kelvane {

ControllerError::ControllerError(Kind kind, std::string text)
    : std::runtime_error(text), kind_(kind), text_(std::move(text))
{
}

} // namespace kelvane
