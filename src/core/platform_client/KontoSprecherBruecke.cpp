#include "core/platform_client/KontoSprecherBruecke.hpp"

namespace kelvane {

KontoSprecherBruecke& KontoSprecherBruecke::shared()
{
    static KontoSprecherBruecke bruecke;
    return bruecke;
}

KontoSprecherBruecke::Lesen KontoSprecherBruecke::lesen() const
{
    std::lock_guard lock(mutex_);
    return lesen_;
}

KontoSprecherBruecke::Waehlen KontoSprecherBruecke::waehlen() const
{
    std::lock_guard lock(mutex_);
    return waehlen_;
}

void KontoSprecherBruecke::setLesen(Lesen lesen)
{
    std::lock_guard lock(mutex_);
    lesen_ = std::move(lesen);
}

void KontoSprecherBruecke::setWaehlen(Waehlen waehlen)
{
    std::lock_guard lock(mutex_);
    waehlen_ = std::move(waehlen);
}

} // namespace kelvane
