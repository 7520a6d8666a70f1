/*
 * Lets engines without online access accept the switch without effect.
 */
#include "engine/window/ServerEngine.hpp"

namespace kelvane {

ServerEngine::Task<void> ServerEngine::setOnlineAccess(bool) { co_return; }

} // namespace kelvane
