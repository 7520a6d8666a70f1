add_library(core src/core/running_order/RunningOrder.cpp)
# The running order lives in src/core/running_order/.
