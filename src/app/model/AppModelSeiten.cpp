// The models of the audio and connections pages, made on first use and owned by the app model.

#include <QPointer>

#include "app/account/KontoAnsicht.hpp"
#include "app/audio/InputPageModel.hpp"
#include "app/audio/InterfaceOutputModel.hpp"
#include "app/connections/VerbindungenPageModel.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlattformKarte.hpp"
#include "app/qr/QRCodePageModel.hpp"
#include "app/speakers/SprecherkartenPageModel.hpp"

namespace kelvane {

InputPageModel* AppModel::inputPageObject()
{
    if (!inputPage_) inputPage_ = new InputPageModel(*this, {}, this);
    return inputPage_;
}

InterfaceOutputModel* AppModel::interfaceOutputObject()
{
    if (!interfaceOutput_) interfaceOutput_ = new InterfaceOutputModel(*this, this);
    return interfaceOutput_;
}

VerbindungenPageModel* AppModel::verbindungenSeiteObject()
{
    if (verbindungenSeite_) return verbindungenSeite_;
    verbindungenSeite_ = new VerbindungenPageModel(*this, verbindungen(), this);
    // The setup sheet's account step follows the account and opens its pages through it.
    QPointer<KontoAnsicht> konto = kontoObject();
    auto folgen = [seite = verbindungenSeite_, konto] {
        const bool angemeldet = konto && konto->stand() && konto->stand()->zustand == KontoZustand::angemeldet;
        seite->setKonto(angemeldet, std::nullopt);
    };
    connect(konto, &KontoAnsicht::standChanged, verbindungenSeite_, folgen);
    folgen();
    verbindungenSeite_->kontoOeffnen = [konto](const std::string& pfad) {
        if (konto) konto->oeffnen(pfad);
    };
    return verbindungenSeite_;
}

std::optional<std::string> AppModel::qrKontoLink(const std::optional<PlattformAnsicht>& online)
{
    if (!online || online->weg != PlattformWeg::online || !online->zuhoererURL) return std::nullopt;
    return online->zuhoererURL;
}

QRCodePageModel* AppModel::qrSeiteObject()
{
    if (qrSeite_) return qrSeite_;
    qrSeite_ = new QRCodePageModel(*this, this);
    // While the service is sent online through the account, its listener link is the address.
    auto* online = onlineObject();
    auto folgen = [seite = qrSeite_, online] { seite->setKontoLink(qrKontoLink(online->ansicht())); };
    connect(online, &PlattformKarte::ansichtChanged, qrSeite_, folgen);
    folgen();
    return qrSeite_;
}

SprecherkartenPageModel* AppModel::sprecherkartenObject()
{
    if (!sprecherkarten_) sprecherkarten_ = new SprecherkartenPageModel(*this, this);
    return sprecherkarten_;
}

void AppModel::deleteAudioAndConnectionPages()
{
    delete qrSeite_;
    qrSeite_ = nullptr;
    delete sprecherkarten_;
    sprecherkarten_ = nullptr;
    delete verbindungenSeite_;
    verbindungenSeite_ = nullptr;
    delete inputPage_;
    inputPage_ = nullptr;
    delete interfaceOutput_;
    interfaceOutput_ = nullptr;
}

} // namespace kelvane
