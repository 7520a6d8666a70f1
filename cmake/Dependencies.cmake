# Debian 12 packages only (scripts/install-deps). Boost must be the 1.81 series;
# the 1.74 headers must never be picked up.
find_package(Boost 1.81...<1.82 REQUIRED CONFIG COMPONENTS url)
find_package(nlohmann_json 3.11 REQUIRED)
# Only for reading the recorded transcripts back, where parsing speed is the search route's cost.
find_package(simdjson REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Platform adapters (src/platform) and the server's photo codecs; core never links these.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
# Debian's sphinxbase.pc names /usr/include/sphinxbase, which does not exist (the headers are
# under the multiarch folder), so an imported target from pkg-config is rejected by CMake.
pkg_check_modules(POCKETSPHINX_PC REQUIRED pocketsphinx sphinxbase)
add_library(kelvane_pocketsphinx INTERFACE)
foreach(dir IN LISTS POCKETSPHINX_PC_INCLUDE_DIRS)
  if(IS_DIRECTORY "${dir}")
    target_include_directories(kelvane_pocketsphinx SYSTEM INTERFACE "${dir}")
  endif()
endforeach()
target_link_libraries(kelvane_pocketsphinx INTERFACE ${POCKETSPHINX_PC_LINK_LIBRARIES})
add_library(PkgConfig::POCKETSPHINX ALIAS kelvane_pocketsphinx)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# Tesseract reads pictures through Leptonica, which its pkg-config entry does not link.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
# Faces in the stage picture: only the four OpenCV modules we call, not the whole set the
# pkg-config entry lists, so linking stays short.
pkg_check_modules(OPENCV REQUIRED opencv4)
add_library(kelvane_opencv INTERFACE)
target_include_directories(kelvane_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIRS})
target_link_libraries(kelvane_opencv INTERFACE opencv_objdetect opencv_imgcodecs opencv_imgproc opencv_core)
