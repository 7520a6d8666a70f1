add_library(core src/core/ablauf/Ablauf.cpp)
# The running order lives in src/core/ablauf/.
add_test(NAME running_order COMMAND core_tests --gtest_filter=Ablauf.*:AblaufArt*)
