#include "core/translation/ClaudeKeys.hpp"

#include "core/secrets/ServiceKeys.hpp"

namespace kelvane {

std::optional<std::string> ClaudeKeys::runtimeAPIKey()
{
    return ServiceKeys::shared().runtimeAPIKey(ServiceKeys::Kind::claude);
}

std::optional<std::string> ClaudeKeys::keychainAPIKey()
{
    return ServiceKeys::shared().keychainAPIKey(ServiceKeys::Kind::claude);
}

} // namespace kelvane
