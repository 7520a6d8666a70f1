add_library(core src/core/running_order/RunningOrder.cpp)
# The running order lives in src/core/running_order/.
add_test(NAME running_order COMMAND core_tests --gtest_filter=RunningOrder.*:RunningOrderKind*)
