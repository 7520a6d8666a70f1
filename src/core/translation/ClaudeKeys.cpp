#include "core/translation/ClaudeKeys.hpp"

#include "core/secrets/Dienste.hpp"

namespace kelvane {

std::optional<std::string> ClaudeKeys::runtimeAPIKey() { return Dienste::shared().runtimeAPIKey(Dienste::Art::claude); }

std::optional<std::string> ClaudeKeys::keychainAPIKey()
{
    return Dienste::shared().keychainAPIKey(Dienste::Art::claude);
}

} // namespace kelvane
