# Every header under src/ compiles on its own and has `#pragma once`.
#
# A header that a .cpp includes first is compiled alone with every build of that file (one
# object per file, no precompiled header: the day-to-day build); the others, some ninety, would
# be compiled alone nowhere. Each of those gets a generated file that includes it twice (the
# second include would find a missing `#pragma once`) and nothing else, compiled with the flags
# of the header's library. KELVANE_HEADER_CHECK=ALL does that for every header, as the batched
# build (CI) would need for the same certainty: about eight times the time, half an hour of one
# core. The `#pragma once` of every header is checked when configuring.
#
# The files define nothing, so only their syntax is checked (cmake/header-alone runs the
# compiler with -fsyntax-only, a third of the time of an object); ninja checks a file again
# when its header or one that it includes changes.
set(KELVANE_HEADER_CHECK "ALONE" CACHE STRING
  "Headers compiled alone: ALONE (those no .cpp includes first), ALL, or NONE")

# The headers that some .cpp of src/ includes first, as written in the include.
function(kelvane_first_includes out)
  get_property(known GLOBAL PROPERTY KELVANE_FIRST_INCLUDES SET)
  if(NOT known)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
    set(firsts)
    foreach(source ${sources})
      file(STRINGS ${source} first REGEX "^[ \t]*#[ \t]*include" LIMIT_COUNT 1)
      if(first MATCHES "[\"<]([^\">]+)[\">]")
        list(APPEND firsts ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY KELVANE_FIRST_INCLUDES "${firsts}")
  endif()
  get_property(firsts GLOBAL PROPERTY KELVANE_FIRST_INCLUDES)
  set(${out} "${firsts}" PARENT_SCOPE)
endfunction()

# kelvane_header_check(<lib>): the headers of src/<lib>/ against kelvane_<lib>'s flags, in the
# target kelvane_header_check_<lib> of the default build.
function(kelvane_header_check lib)
  set(root ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${lib}/*.hpp ${root}/${lib}/*.h)
  kelvane_first_includes(firsts)
  set(sources)
  foreach(header ${headers})
    file(STRINGS ${root}/${header} once REGEX "^#pragma once" LIMIT_COUNT 1)
    if(NOT once)
      message(FATAL_ERROR "src/${header}: every header needs #pragma once")
    endif()
    if(KELVANE_HEADER_CHECK STREQUAL "NONE" OR (NOT KELVANE_HEADER_CHECK STREQUAL "ALL" AND header IN_LIST firsts))
      continue()
    endif()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${header}.cpp)
    # Written only when it changes, so that configuring again compiles nothing again.
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target kelvane_header_check_${lib})
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PRIVATE kelvane_${lib})
  kelvane_warnings(${target})
  # One header a file, never batched: a batch would include for it.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF
    CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/header-alone)
  # Most of a header's check was reading nlohmann-json and the standard library again (3 of a
  # LogLevel.hpp's 4.8 s): the batched build (CI) checks against the library's precompiled
  # header, which holds outside headers only, so a missing include of ours still fails there;
  # one of the standard library's or Asio's fails in the day-to-day build, which precompiles
  # nothing.
  set(owner ${KELVANE_HEADER_CHECK_PCH_${lib}})
  if(KELVANE_UNITY AND owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# The target whose precompiled header a library's headers are checked against (none for the
# speakers' one header).
set(KELVANE_HEADER_CHECK_PCH_core kelvane_core)
set(KELVANE_HEADER_CHECK_PCH_server kelvane_core)
set(KELVANE_HEADER_CHECK_PCH_platform kelvane_platform)
set(KELVANE_HEADER_CHECK_PCH_engine kelvane_platform)
set(KELVANE_HEADER_CHECK_PCH_app kelvane_app)
