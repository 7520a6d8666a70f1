#pragma once
// The page's model; moc reads the running order's header through Q_MOC_INCLUDE.
class Model {
    Q_MOC_INCLUDE("core/running_order/RunningOrder.hpp")
};
