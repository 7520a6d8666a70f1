// The account and the online-sending card of the Kanzelfunk edition, made on first use and
// owned by the app model.

#include "app/account/KontoAnsicht.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlattformKarte.hpp"

namespace kelvane {

KontoAnsicht* AppModel::kontoObject()
{
    if (!konto_) konto_ = new KontoAnsicht(*this, this);
    return konto_;
}

PlattformKarte* AppModel::onlineObject()
{
    if (!online_) online_ = new PlattformKarte(*this, *kontoObject(), {}, this);
    return online_;
}

void AppModel::deleteKontoObjects()
{
    // The card reads the account: it goes first.
    delete online_;
    online_ = nullptr;
    delete konto_;
    konto_ = nullptr;
}

} // namespace kelvane
