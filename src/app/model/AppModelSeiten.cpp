// The models of the audio and connections pages, made on first use and owned by the app model.

#include "app/audio/InputPageModel.hpp"
#include "app/audio/InterfaceOutputModel.hpp"
#include "app/connections/VerbindungenSeite.hpp"
#include "app/model/AppModel.hpp"
#include "app/speakers/SprecherkartenSeite.hpp"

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

VerbindungenSeite* AppModel::verbindungenSeiteObject()
{
    if (!verbindungenSeite_) verbindungenSeite_ = new VerbindungenSeite(*this, verbindungen(), this);
    return verbindungenSeite_;
}

SprecherkartenSeite* AppModel::sprecherkartenObject()
{
    if (!sprecherkarten_) sprecherkarten_ = new SprecherkartenSeite(*this, this);
    return sprecherkarten_;
}

void AppModel::deleteAudioAndConnectionPages()
{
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
