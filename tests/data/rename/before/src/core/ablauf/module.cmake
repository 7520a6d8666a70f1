# The running order's sources from this file's own folder.
set(order_dir ${CMAKE_CURRENT_LIST_DIR})
set_source_files_properties(${order_dir}/AblaufArt.hpp ${CMAKE_CURRENT_LIST_DIR}/Ablauf.cpp PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION TRUE)
