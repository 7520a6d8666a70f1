# The rules for the tests' own code and the library of their fakes, for the test programs
# (tests/) and the benchmarks that run against the fakes (bench/), which link the library rather
# than naming its files.
set(KELVANE_TESTS_DIR ${PROJECT_SOURCE_DIR}/tests)

# The tests' own code (test files, fakes, harnesses) is half of the batched build (CI) and
# compiles about a quarter faster unoptimised there; the code under test keeps -Og, so the tests
# run as fast. The day-to-day build keeps -Og for all, so its objects stay in ccache and the
# warnings that need the optimiser still look at the tests' code. The fuzz targets keep -Og:
# they share the libraries' precompiled header.
#
# There the tests' own code is also left without ASan's instrumentation, a quarter of its
# compile time (67 s against 52 s for a batch of the core's tests). ASan still watches every
# access of the code under test, to memory the tests allocated too (its allocator serves the
# whole program); a test file's own stray access goes unseen there and is caught by the
# day-to-day build, which instruments everything. UBSan's checks stay: they cost a few per cent.
function(kelvane_test_code target)
  kelvane_warnings(${target})
  if(KELVANE_UNITY AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
    if(KELVANE_SANITIZE)
      target_compile_options(${target} PRIVATE -fno-sanitize=address)
    endif()
  endif()
endfunction()

# Fakes shared by the test programs and the benchmarks that run against them.
file(GLOB_RECURSE KELVANE_FAKE_SOURCES CONFIGURE_DEPENDS ${KELVANE_TESTS_DIR}/fakes/*.cpp)
function(kelvane_fakes_library)
  add_library(kelvane_fakes STATIC ${KELVANE_FAKE_SOURCES} ${KELVANE_TESTS_DIR}/support/TestSupport.cpp)
  target_include_directories(kelvane_fakes PUBLIC ${KELVANE_TESTS_DIR})
  target_link_libraries(kelvane_fakes PUBLIC kelvane_core GTest::gtest GTest::gmock)
  # Only the file that resolves test data sees the folder: an absolute path in every file's
  # flags would keep ccache from serving any other checkout.
  set_source_files_properties(${KELVANE_TESTS_DIR}/support/TestSupport.cpp PROPERTIES
    COMPILE_DEFINITIONS KELVANE_TEST_DATA="${KELVANE_TESTS_DIR}/data")
  kelvane_test_code(kelvane_fakes)
  kelvane_precompile(kelvane_fakes TESTS)
  # The fakes are servers on Asio and Beast with templates in common: one unit costs 120 s where
  # the files one by one cost 210 s. Their file-local helpers need names of their own, as a
  # library's do.
  if(KELVANE_UNITY)
    set_target_properties(kelvane_fakes PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    target_compile_options(kelvane_fakes PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
