# kelvane_even_batches(<target> <most>): the target's batched files in as few batches as `most`
# files a batch allow, all of about one size. Batches of 32 files left a last one of a file or
# two, which paid the whole share of the template code a batch generates for itself alone, and a
# 48-file target a batch of 32 that took half again the memory of its other one (3.2 GB; the
# two-core CI machine compiles two at once). A last batch of up to an eighth of `most` goes in
# with the others.
function(kelvane_even_batches target most)
  if(NOT KELVANE_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    if(NOT skip AND NOT definitions)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR batches "${count} / ${most}")
  math(EXPR rest "${count} % ${most}")
  math(EXPR slack "${most} / 8")
  if(batches EQUAL 0 OR rest GREATER slack)
    math(EXPR batches "${batches} + 1")
  endif()
  math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
endfunction()
