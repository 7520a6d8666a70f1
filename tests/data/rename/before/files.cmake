add_library(core src/core/ablauf/Ablauf.cpp)
# The running order lives in src/core/ablauf/.
