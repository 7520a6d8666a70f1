/*
 * Keeps two replaceable functions in one process-wide object; the getters return copies made under
 * the mutex, so a caller can go on running its copy after a setter has replaced or emptied the
 * field.
 */
#include "core/platform_client/AccountSpeakerBridge.hpp"

namespace kelvane {

AccountSpeakerBridge& AccountSpeakerBridge::shared()
{
    static AccountSpeakerBridge bridge;
    return bridge;
}

AccountSpeakerBridge::Reader AccountSpeakerBridge::read() const
{
    std::lock_guard lock(mutex_);
    return read_;
}

AccountSpeakerBridge::Choose AccountSpeakerBridge::choose() const
{
    std::lock_guard lock(mutex_);
    return choose_;
}

void AccountSpeakerBridge::setRead(Reader read)
{
    std::lock_guard lock(mutex_);
    read_ = std::move(read);
}

void AccountSpeakerBridge::setChoose(Choose choose)
{
    std::lock_guard lock(mutex_);
    choose_ = std::move(choose);
}

} // namespace kelvane
