# A fake NDI runtime, built as libndi.so.6 so that the NDI loader, discovery and input run
# against a real shared library: fake_ndi/good/libndi.so.6 is complete, and
# fake_ndi/nocapture/libndi.so.6 lacks a required entry point.
# The sources end in .cc so the fakes library (which globs *.cpp) does not take them in.
foreach(variant good nocapture)
  add_library(fake_ndi_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/FakeNDI.cc)
  target_include_directories(fake_ndi_${variant} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(fake_ndi_${variant} PROPERTIES
    OUTPUT_NAME ndi
    SUFFIX ".so.6"
    PREFIX "lib"
    NO_SONAME ON
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake_ndi/${variant})
  if(variant STREQUAL "nocapture")
    target_compile_definitions(fake_ndi_${variant} PRIVATE FAKE_NDI_WITHOUT_CAPTURE)
  endif()
endforeach()

if(TARGET platform_tests)
  add_dependencies(platform_tests fake_ndi_good fake_ndi_nocapture)
  # On the one file that needs it: an absolute path in every file's flags would keep ccache
  # from serving any other checkout.
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/ndi/NDIInputTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ndi/NDIVideoInputTest.cpp PROPERTIES
    COMPILE_DEFINITIONS KELVANE_FAKE_NDI_DIR="${CMAKE_BINARY_DIR}/fake_ndi")
endif()
