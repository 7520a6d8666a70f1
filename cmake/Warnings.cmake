# Strict warnings for our own targets only; third-party headers come in as SYSTEM.
function(kelvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # The fuzz build's clang 14 keeps its warnings as warnings; the test build's clang 19 and the
  # release build's g++ are each held to theirs.
  if(NOT KELVANE_FUZZ)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 reports these falsely at -O2/-O3 inside libstdc++'s string, vector and optional
  # code; they stay visible as warnings. Asio's coroutine frames (their own operator
  # new/delete) trip a false mismatched-new-delete report.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=array-bounds -Wno-error=stringop-overread
      -Wno-mismatched-new-delete)
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
  # clang 19 reports libstdc++ 12's own use of get_temporary_buffer (std::stable_sort), deprecated
  # in C++20, as if our code called it; libstdc++ 13 silences it in its header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 19)
    target_compile_options(${target} PRIVATE -Wno-deprecated-declarations)
  endif()
  # clang 19's -Wextra wants every field of a designated initializer, FFmpeg's own
  # AV_CHANNEL_LAYOUT_MONO among them; g++ has never asked for them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 19)
    target_compile_options(${target} PRIVATE -Wno-missing-designated-field-initializers)
  endif()
endfunction()
