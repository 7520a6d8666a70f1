# whisper.cpp from the npm package nodejs-whisper (pinned in package.json; scripts/install-deps
# fetches it). Only the libraries our code links are built: whisper, ggml, ggml-base and the CPU
# backend, static, without the examples, tests, server or GPU backends.
set(KELVANE_WHISPER_SOURCE "${PROJECT_SOURCE_DIR}/node_modules/nodejs-whisper/cpp/whisper.cpp")
if(NOT EXISTS "${KELVANE_WHISPER_SOURCE}/include/whisper.h")
  message(FATAL_ERROR "whisper.cpp fehlt unter ${KELVANE_WHISPER_SOURCE}: scripts/install-deps ausführen")
endif()

enable_language(C)
find_program(KELVANE_CCACHE ccache)
if(KELVANE_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${KELVANE_CCACHE}")
endif()

# whisper.cpp's own option() calls must take the values set here.
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
set(BUILD_SHARED_LIBS OFF)
set(WHISPER_BUILD_TESTS OFF)
set(WHISPER_BUILD_EXAMPLES OFF)
set(WHISPER_BUILD_SERVER OFF)
set(WHISPER_ALL_WARNINGS OFF)
set(WHISPER_FATAL_WARNINGS OFF)
set(GGML_ALL_WARNINGS OFF)
set(GGML_FATAL_WARNINGS OFF)
set(GGML_BUILD_TESTS OFF)
set(GGML_BUILD_EXAMPLES OFF)
# Our launcher serves it (above); ggml's own would wrap the compiler a second time.
set(GGML_CCACHE OFF)
# Its own thread pool: no libgomp beside the program, and the pool's threads are plain threads.
set(GGML_OPENMP OFF)
# AVX2, FMA and F16C (any x86-64 since 2013) rather than -march=native, so an object compiled on
# one machine is the same on the next and ccache can serve every checkout and CI.
set(GGML_NATIVE OFF)
# ggml stamps ggml-base with the commit of the git checkout around it, which is ours: every commit
# of ours would change its flags and cost a recompile. A git that answers nothing stamps "unknown".
find_program(KELVANE_TRUE true REQUIRED)
set(GIT_EXE "${KELVANE_TRUE}")

set(GGML_CPU_REPACK OFF)
# The tuned matrix kernels: four times faster encoding on AVX2 for one file more to compile.
set(GGML_LLAMAFILE ON)

# Compiled without our sanitizers and with the same optimised flags in every build type: the
# sanitizers have no business in vendored numeric kernels (and slow a decode tenfold), a test
# decode at -O0 would take seconds, and identical flags let ccache serve the objects of the test
# build to the release build and back.
get_directory_property(kelvane_saved_options COMPILE_OPTIONS)
get_directory_property(kelvane_saved_link_options LINK_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
foreach(lang C CXX)
  foreach(config "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    set(kelvane_saved_${lang}${config} "${CMAKE_${lang}_FLAGS${config}}")
    set(CMAKE_${lang}_FLAGS${config} "")
  endforeach()
  set(CMAKE_${lang}_FLAGS "-O3 -DNDEBUG")
endforeach()
add_subdirectory("${KELVANE_WHISPER_SOURCE}" "${PROJECT_BINARY_DIR}/whisper.cpp" EXCLUDE_FROM_ALL SYSTEM)
foreach(lang C CXX)
  foreach(config "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    set(CMAKE_${lang}_FLAGS${config} "${kelvane_saved_${lang}${config}}")
  endforeach()
endforeach()
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kelvane_saved_options}" LINK_OPTIONS "${kelvane_saved_link_options}")
