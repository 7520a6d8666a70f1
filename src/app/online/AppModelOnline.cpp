// The account and the online-sending card of the Kanzelfunk edition, made on first use and
// owned by the app model. Made here, beside the card, so that the model's folder includes
// neither: the model names them only to hand them to the pages.

#include "app/account/AccountView.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlatformCard.hpp"

namespace kelvane {

AccountView* AppModel::accountObject()
{
    if (!account_) account_ = new AccountView(*this, this);
    return account_;
}

PlatformCard* AppModel::onlineObject()
{
    if (!online_) online_ = new PlatformCard(*this, *accountObject(), {}, this);
    return online_;
}

void AppModel::deleteAccountObjects()
{
    // The card reads the account: it goes first.
    delete online_;
    online_ = nullptr;
    delete account_;
    account_ = nullptr;
}

} // namespace kelvane
