// The models of the audio and connections pages, made on first use and owned by the app model.

#include <QPointer>

#include "app/account/KontoAnsicht.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlattformKarte.hpp"
#include "app/speakers/SprecherkartenPageModel.hpp"

namespace kelvane {

SprecherkartenPageModel* AppModel::sprecherkartenObject()
{
    if (!sprecherkarten_) sprecherkarten_ = new SprecherkartenPageModel(*this, this);
    return sprecherkarten_;
}

void AppModel::deleteAudioAndConnectionPages()
{
    delete sprecherkarten_;
    sprecherkarten_ = nullptr;
}

} // namespace kelvane
