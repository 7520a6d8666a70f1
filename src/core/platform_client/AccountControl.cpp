#include "core/platform_client/AccountControl.hpp"

namespace kelvane {

std::mutex& AccountControl::slotMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<AccountControl>& AccountControl::slot()
{
    static std::weak_ptr<AccountControl> installed;
    return installed;
}

std::shared_ptr<AccountControl> AccountControl::current()
{
    std::lock_guard lock(slotMutex());
    return slot().lock();
}

void AccountControl::install(std::shared_ptr<AccountControl> control)
{
    std::lock_guard lock(slotMutex());
    slot() = std::move(control);
}

} // namespace kelvane
