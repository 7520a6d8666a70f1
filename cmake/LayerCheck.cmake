# The include layers of src/: a file may include its own folder and the folders of the layers
# listed before its own, never one above. Checked when configuring, beside the header check, so
# an include that runs back up fails the configure step with the file and the include named.
#
# Two levels: the top-level folders of src/, and the folders inside src/core, src/engine and
# src/server (there, the files at the folder's own root are free, the route groups and the server
# itself above every folder, and only an include from one folder into another counts). A
# layer is one folder or several joined by "+": folders in one layer may include each other (a
# knot not yet cut, or areas side by side that need nothing of each other). Every folder must be
# in a layer, so a new one is placed on purpose. Only includes in quotes that name a folder of the
# level count; a file's own-folder includes ("Helper.hpp") and system headers are no edges.
#
# Script mode checks another tree, for the check's own tests:
#   cmake -DKELVANE_LAYER_ROOT=<dir with core/, server/, ...> -P cmake/LayerCheck.cmake

set(KELVANE_LAYERS_TREE core speakers platform server engine app)
set(KELVANE_LAYERS_CORE
    util
    text
    bible
    records
    http
    edition
    net
    settings
    pipeline
    speech
    secrets
    translation
    speakers
    voice
    running_order
    cues
    propresenter
    platform_client
    recording
    coupling
    control)
# The engine: the records, the log and the seam every area builds on at the bottom, then the
# services, the session's areas, the session that holds them and the window's roles above it.
set(KELVANE_LAYERS_ENGINE
    records+log+seam
    recording+speech_model+translation+voice
    audience+audio+costs+cues+diagnostics+input_monitor+interface_outputs+playback+propresenter+pronunciation+remote+running_order+sample_recording+session_log+settings+speaker_recognition+speakers+test_files+training+video_speaker
    online
    sound_gate
    session
    accounts
    window)
# The server: the JSON texts and request bodies, the show-control adapters and the photo codec at
# the bottom, then HTTP, what a route group sees of the server, and the groups that are folders.
set(KELVANE_LAYERS_SERVER
    format+control+photo
    http
    routing
    history
    coupling
    api
    mcp)
# The top-level folders whose own folders are layered too.
set(KELVANE_LAYERED_TOPS core engine server)

# The index of `folder`'s layer in `layers` (a list as above) into `out`, -1 when in none.
function(kelvane_layer_index layers folder out)
  set(index 0)
  foreach(layer ${layers})
    string(REPLACE "+" ";" members "${layer}")
    list(FIND members "${folder}" found)
    if(found GREATER -1)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# kelvane_layer_check(<root>): fails with every include under <root> that runs back up.
function(kelvane_layer_check root)
  set(depends CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(depends) # no build system to re-run
  endif()
  file(GLOB_RECURSE files ${depends} RELATIVE ${root} ${root}/*.hpp ${root}/*.h ${root}/*.cpp)
  set(errors)
  set(unplaced)
  foreach(file ${files})
    string(REGEX MATCH "^[^/]+" top "${file}")
    if(top STREQUAL file)
      continue() # a file at the root belongs to no folder
    endif()
    kelvane_layer_index("${KELVANE_LAYERS_TREE}" ${top} mine)
    if(mine EQUAL -1)
      list(APPEND unplaced "${top}")
      continue()
    endif()
    set(mineInner -2)
    list(FIND KELVANE_LAYERED_TOPS "${top}" layered)
    if(layered GREATER -1 AND file MATCHES "^${top}/([^/]+)/")
      set(folder ${CMAKE_MATCH_1})
      string(TOUPPER ${top} level)
      kelvane_layer_index("${KELVANE_LAYERS_${level}}" ${folder} mineInner)
      if(mineInner EQUAL -1)
        list(APPEND unplaced "${top}/${folder}")
        continue()
      endif()
    endif()
    file(STRINGS ${root}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      set(inc ${CMAKE_MATCH_1})
      if(NOT inc MATCHES "^([^/]+)/")
        continue()
      endif()
      set(itop ${CMAKE_MATCH_1})
      kelvane_layer_index("${KELVANE_LAYERS_TREE}" ${itop} theirs)
      if(theirs GREATER mine)
        list(APPEND errors "${file} includes ${inc}: ${itop} is above ${top}")
      elseif(mineInner GREATER -1 AND itop STREQUAL top AND inc MATCHES "^${top}/([^/]+)/")
        set(ifolder ${CMAKE_MATCH_1})
        kelvane_layer_index("${KELVANE_LAYERS_${level}}" ${ifolder} theirsInner)
        if(theirsInner EQUAL -1 OR theirsInner GREATER mineInner)
          list(APPEND errors "${file} includes ${inc}: ${top}/${ifolder} is above ${top}/${folder}")
        endif()
      endif()
    endforeach()
  endforeach()
  if(unplaced)
    list(REMOVE_DUPLICATES unplaced)
    foreach(folder ${unplaced})
      list(APPEND errors "${folder} is in no layer (cmake/LayerCheck.cmake)")
    endforeach()
  endif()
  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "The include layers do not hold:\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT KELVANE_LAYER_ROOT)
    message(FATAL_ERROR "LayerCheck: -DKELVANE_LAYER_ROOT=<dir> fehlt")
  endif()
  # A relative root would make the glob find nothing and the check pass on an empty tree.
  get_filename_component(root "${KELVANE_LAYER_ROOT}" ABSOLUTE)
  kelvane_layer_check(${root})
  message(STATUS "Layers hold under ${KELVANE_LAYER_ROOT}")
endif()
