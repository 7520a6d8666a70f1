// The Kelvane connections the app model hands to the connections page, made on first use.
// Made here, beside the model of the connections, so that the model's folder does not include
// it; the deleter comes with it for the same reason.

#include "app/connections/KelvaneConnectionsModel.hpp"
#include "app/model/AppModel.hpp"

namespace kelvane {

KelvaneConnectionsModel& AppModel::connections()
{
    if (!connections_) {
        connections_ = {new KelvaneConnectionsModel(kanzelfunk_), [](KelvaneConnectionsModel* c) { delete c; }};
        connections_->bind(*this);
    }
    return *connections_;
}

} // namespace kelvane
