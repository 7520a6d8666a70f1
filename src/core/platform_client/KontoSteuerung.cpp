/*
 * Keeps one process-wide weak reference to the installed object behind a mutex. It owns nothing,
 * so installiert() gives null once the last outside owner has let go.
 */
#include "core/platform_client/KontoSteuerung.hpp"

namespace kelvane {

std::mutex& KontoSteuerung::slotMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<KontoSteuerung>& KontoSteuerung::slot()
{
    static std::weak_ptr<KontoSteuerung> installed;
    return installed;
}

std::shared_ptr<KontoSteuerung> KontoSteuerung::installiert()
{
    std::lock_guard lock(slotMutex());
    return slot().lock();
}

void KontoSteuerung::installieren(std::shared_ptr<KontoSteuerung> steuerung)
{
    std::lock_guard lock(slotMutex());
    slot() = std::move(steuerung);
}

} // namespace kelvane
