/*
 * Holds secrets in a map sorted by service and account, so the items of one service lie next to
 * each other.
 */
#include "core/secrets/MemorySecretStore.hpp"

namespace kelvane {

SecretLookup MemorySecretStore::find(const std::string& service, const std::optional<std::string>& account)
{
    std::lock_guard lock(mutex_);
    // An empty account sorts first, so the search lands on the service's first item. Without a
    // given account the smallest one wins: "a" before "b".
    for (auto it = items_.lower_bound({service, {}}); it != items_.end() && it->first.first == service; ++it)
        if (!account || it->first.second == *account) return {SecretStatus::found, it->second};
    return {SecretStatus::notFound, std::nullopt};
}

bool MemorySecretStore::replace(const std::string& service, const std::string& account, const std::string&,
                                const std::string& secret)
{
    std::lock_guard lock(mutex_);
    // Items under other accounts go, and the one under this account is overwritten below, leaving
    // one item per service.
    std::erase_if(items_,
                  [&](const auto& item) { return item.first.first == service && item.first.second != account; });
    items_[{service, account}] = secret;
    return true;
}

bool MemorySecretStore::removeAll(const std::string& service)
{
    std::lock_guard lock(mutex_);
    std::erase_if(items_, [&](const auto& item) { return item.first.first == service; });
    return true;
}

} // namespace kelvane
