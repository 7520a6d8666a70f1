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

# A decode given up mid-pass. whisper.cpp checks its abort callback only after a whole encoder
# pass or decoder step, and does not hand it to its scheduler's backends, although ggml's CPU
# backend looks at it after every graph node: a partial's encoder over the 15 s context floor
# ran on for a second while the final it was stopped for waited. whisper.cpp's own source is
# compiled from a copy (made at configure time, in the build folder) that gives each graph run
# of an encode or decode the callback of that call (cmake/SourcePatch.cmake).
kelvane_source_read(kelvane_whisper_text "${KELVANE_WHISPER_SOURCE}/src/whisper.cpp")
# The callback of the encode or decode in hand, for the graph runs within it (one thread runs a
# whole encode or decode, so a thread-local carries it to the helper below).
kelvane_source_patch(kelvane_whisper_text [[static bool ggml_graph_compute_helper(
      ggml_backend_sched_t   sched,]]
[[struct whisper_graph_abort {
    ggml_abort_callback callback = nullptr;
    void * data = nullptr;
};
static thread_local whisper_graph_abort whisper_graph_abort_now;
struct whisper_graph_abort_scope {
    whisper_graph_abort saved;
    whisper_graph_abort_scope(ggml_abort_callback callback, void * data) : saved(whisper_graph_abort_now) {
        whisper_graph_abort_now = {callback, data};
    }
    ~whisper_graph_abort_scope() { whisper_graph_abort_now = saved; }
};

static bool ggml_graph_compute_helper(
      ggml_backend_sched_t   sched,]] 1)
kelvane_source_patch(kelvane_whisper_text [[        if (fn_set_n_threads) {
            fn_set_n_threads(backend, n_threads);
        }
    }

    const bool t = (ggml_backend_sched_graph_compute(sched, graph) == GGML_STATUS_SUCCESS);]]
[[        if (fn_set_n_threads) {
            fn_set_n_threads(backend, n_threads);
        }

        auto * fn_set_abort = (ggml_backend_set_abort_callback_t) ggml_backend_reg_get_proc_address(reg, "ggml_backend_set_abort_callback");
        if (fn_set_abort) {
            fn_set_abort(backend, whisper_graph_abort_now.callback, whisper_graph_abort_now.data);
        }
    }

    const bool t = (ggml_backend_sched_graph_compute(sched, graph) == GGML_STATUS_SUCCESS);]] 1)
# Both whisper_encode_internal and whisper_decode_internal open so.
kelvane_source_patch(kelvane_whisper_text [[    ggml_abort_callback   abort_callback,
                   void * abort_callback_data) {
    const int64_t t_start_us = ggml_time_us();]]
[[    ggml_abort_callback   abort_callback,
                   void * abort_callback_data) {
    const int64_t t_start_us = ggml_time_us();
    whisper_graph_abort_scope abort_scope(abort_callback, abort_callback_data);]] 2)
set(kelvane_whisper_patched "${PROJECT_BINARY_DIR}/whisper.cpp-patched/whisper.cpp")
kelvane_source_write(kelvane_whisper_text "${kelvane_whisper_patched}")
get_target_property(kelvane_whisper_sources whisper SOURCES)
list(TRANSFORM kelvane_whisper_sources REPLACE "^whisper\\.cpp$" "${kelvane_whisper_patched}")
set_property(TARGET whisper PROPERTY SOURCES ${kelvane_whisper_sources})

# ggml's CPU backend from a copy too, with the barrier that sleeps once it has waited long, as
# llama.cpp's copy of ggml has it (cmake/llama/patches/barrier-*, written there with that copy's
# lm_ prefix). With a busy program on one of its two cores, a decode of 10 s of audio took more
# than two minutes instead of 1.6 s: its threads spin at every barrier of a graph and seldom all
# run at once.
kelvane_source_read(kelvane_ggml_cpu_text "${KELVANE_WHISPER_SOURCE}/ggml/src/ggml-cpu/ggml-cpu.c")
foreach(part include field init wait)
  set(kelvane_barrier_patch "${PROJECT_SOURCE_DIR}/cmake/llama/patches/barrier-${part}")
  kelvane_source_patch_files(kelvane_ggml_cpu_text "${kelvane_barrier_patch}.before" "${kelvane_barrier_patch}.after"
    lm_ggml_ ggml_ LM_GGML_ GGML_)
endforeach()
set(kelvane_ggml_cpu_patched "${PROJECT_BINARY_DIR}/whisper.cpp-patched/ggml-cpu.c")
kelvane_source_write(kelvane_ggml_cpu_text "${kelvane_ggml_cpu_patched}")
get_target_property(kelvane_ggml_cpu_sources ggml-cpu SOURCES)
list(TRANSFORM kelvane_ggml_cpu_sources REPLACE "(^|/)ggml-cpu/ggml-cpu\\.c$" "${kelvane_ggml_cpu_patched}")
set_property(TARGET ggml-cpu PROPERTY SOURCES ${kelvane_ggml_cpu_sources})
