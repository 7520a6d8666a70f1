# Vendored sources compiled from copies patched at configure time (whisper.cpp's abort,
# llama.cpp's T5 cross-attention, ggml's barrier in both copies). A passage that does not stand in the original as often as
# expected stops the configure, so a new version of a package is looked at rather than built
# without its patch; a copy is written only when it changes, so configuring again rebuilds
# nothing.

# kelvane_source_read(<var> <original>): the original's text into <var>; a change to it
# configures again.
function(kelvane_source_read var original)
  file(READ "${original}" text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
  set(${var} "${text}" PARENT_SCOPE)
  set(${var}_original "${original}" PARENT_SCOPE)
endfunction()

# kelvane_source_patch(<var> <from> <to> <times>): every <from> in the text of <var> becomes
# <to>; <from> must stand there <times> times.
function(kelvane_source_patch var from to times)
  set(text "${${var}}")
  string(REPLACE "${from}" "" without "${text}")
  string(LENGTH "${text}" length)
  string(LENGTH "${without}" rest)
  string(LENGTH "${from}" one)
  math(EXPR found "(${length} - ${rest}) / ${one}")
  if(NOT found EQUAL times)
    message(FATAL_ERROR "${${var}_original}: a patched passage stands ${found} times for ${times} (another version?):\n${from}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# kelvane_source_patch_files(<var> <before> <after> [<old> <new> ...]): the passage in file
# <before> becomes the one in file <after>, once; each <old> in both reads as <new> first, so one
# patch serves two copies of a library that name their functions apart.
function(kelvane_source_patch_files var before after)
  file(READ "${before}" from)
  file(READ "${after}" to)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${before}" "${after}")
  set(renames ${ARGN})
  while(renames)
    list(POP_FRONT renames old new)
    string(REPLACE "${old}" "${new}" from "${from}")
    string(REPLACE "${old}" "${new}" to "${to}")
  endwhile()
  kelvane_source_patch(${var} "${from}" "${to}" 1)
  set(${var} "${${var}}" PARENT_SCOPE)
endfunction()

# kelvane_source_write(<var> <copy>): the patched text of <var> into <copy>, when it differs.
function(kelvane_source_write var copy)
  set(old "")
  if(EXISTS "${copy}")
    file(READ "${copy}" old)
  endif()
  if(NOT old STREQUAL "${${var}}")
    file(WRITE "${copy}" "${${var}}")
  endif()
endfunction()
