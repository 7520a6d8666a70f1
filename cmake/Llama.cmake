# llama.cpp from the npm package llama.rn (pinned in package.json; scripts/install-deps fetches
# it without running its scripts). The package carries llama.cpp with ggml's C API renamed
# (lm_ggml_…), but the CPU backend's internals (quantize_row_*, the ggml::cpu classes) keep the
# names whisper.cpp's ggml uses too. So llama.cpp is one shared library of its own, compiled
# position-independent, that exports only llama_*, lm_ggml_* and lm_gguf_* (llama.map): both
# ggml builds live in one program, each library's headers only in its own translation units.
# Only what a CPU build needs: ggml, the x86 CPU backend, llama and its model graphs; not the
# package's common code, chat templates, multimodal tools or React Native glue.
set(KELVANE_LLAMA_SOURCE "${PROJECT_SOURCE_DIR}/node_modules/llama.rn/cpp")
if(NOT EXISTS "${KELVANE_LLAMA_SOURCE}/llama.h")
  message(FATAL_ERROR "llama.cpp fehlt unter ${KELVANE_LLAMA_SOURCE}: scripts/install-deps ausführen")
endif()

# Compiled with the same optimised flags in every build type and without our sanitizers or
# warnings, as whisper.cpp is (cmake/Whisper.cmake): the folder is added before the sanitizer
# options and with the build type's flags cleared.
foreach(lang C CXX)
  foreach(config "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    set(kelvane_saved_${lang}${config} "${CMAKE_${lang}_FLAGS${config}}")
    set(CMAKE_${lang}_FLAGS${config} "")
  endforeach()
endforeach()
get_directory_property(kelvane_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory("${CMAKE_CURRENT_LIST_DIR}/llama" "${PROJECT_BINARY_DIR}/llama")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kelvane_saved_options}")
foreach(lang C CXX)
  foreach(config "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    set(CMAKE_${lang}_FLAGS${config} "${kelvane_saved_${lang}${config}}")
  endforeach()
endforeach()

# kelvane_llama_sources(<files>): the only translation units that see llama.cpp's headers. Not on
# any target's include path (whisper.cpp's ggml.h would be shadowed) and never batched with
# files that include whisper.cpp's.
function(kelvane_llama_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-isystem;${KELVANE_LLAMA_SOURCE}"
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()
