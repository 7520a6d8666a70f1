# The ctest entries of a test program.
#
# A test program started once per test pays its sanitizer start and leak check (about 0.3 s)
# a thousand times over; scripts/test runs each program in a few shards instead. 0 keeps one
# ctest test per GoogleTest test, for `ctest -R`.
set(KELVANE_TEST_SHARDS 0 CACHE STRING "Shards of a program not in KELVANE_TEST_PLAN (0: one ctest test per test)")

# On a clean checkout (CI) ctest knows no times of earlier runs and starts the entries in the
# order they were added: a program's slowest shard of 200 s started among the last and ran alone
# at the end of a two-core run. So each entry carries its expected seconds as its COST, and ctest
# starts the longest first; the tests of about ten seconds and more run as entries of their own,
# which ctest can place, and the rest of a program in shards of about 30 s, short enough to fill
# the end. The seconds are one test at a time on a quiet machine, in the test build; a shard of
# the plan takes the program's tests but these, in turns (GoogleTest's sharding after the filter).
#   program  shards  seconds a shard
set(KELVANE_TEST_PLAN
  core_tests 5 28
  platform_tests 3 25
  speakers_tests 1 2
  engine_tests 7 29
  server_tests 4 30
  appmodel_tests 2 21
  app_tests 1 21)
#   program  test  seconds
set(KELVANE_SLOW_TESTS
  app_tests ProgramKill.EveryStoreParsesAfterKillsAtRandomMomentsAndTheProgramRestarts 49
  engine_tests Sounds/QuietAudioEnglish.PutsNothingOnAPhone/organ 39
  engine_tests LiveSessionRealSpeechGate.TheGateHoldsBackNoSentenceOfAReader 23
  engine_tests LiveSessionRealSpeech.LibriVoxClipsGiveTheirWordsAndTranslations 22
  engine_tests Sounds/QuietAudioEnglish.PutsNothingOnAPhone/applause 20
  engine_tests QuietAudioSpeech.LibriVoxSentencesStillArrive 18
  app_tests ProgramStop.SigtermEndsTheProgramWithTheProPresenterLinkOnWhateverTheHostDoes 17
  engine_tests Sounds/QuietAudioEnglish.PutsNothingOnAPhone/room_noise 16
  core_tests TranslationCoordinatorTest.TenThousandSentencesLeaveNothingBehind 16
  engine_tests Sounds/QuietAudioEnglish.PutsNothingOnAPhone/silence 16
  platform_tests WhisperModel.AGeneratedModelLoadsAndDecodesSpeech 14
  core_tests ProPresenterClient.StatusStreamReassemblesObjectsAtEverySplit 14
  engine_tests LiveSessionSpeakerRecognition.AHandOverFromThePreacherToAGuestAndBack 12
  server_tests APIRoutesTest.AClientThatDoesNotReadHoldsUpNoOther 11
  app_tests ProgramStop.ASecondProgramOnTheSameDataFolderIsRefusedInOneLine 8)

# The program's own data folder of the user who runs the tests is not theirs to read: with a
# Whisper model downloaded there, the recognizer's default choice took it over PocketSphinx and
# the tests of PocketSphinx heard Whisper. Tests that want a real model name it themselves.
set(KELVANE_TEST_DATA_HOME "XDG_DATA_HOME=set:${CMAKE_BINARY_DIR}/test-data-home")

function(kelvane_add_gtests target timeout)
  if(NOT KELVANE_TEST_SHARDS GREATER 0)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout}
      ENVIRONMENT_MODIFICATION "${KELVANE_TEST_DATA_HOME}")
    return()
  endif()
  set(shards ${KELVANE_TEST_SHARDS})
  set(cost 0)
  list(FIND KELVANE_TEST_PLAN ${target} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET KELVANE_TEST_PLAN ${at} shards)
    math(EXPR at "${at} + 1")
    list(GET KELVANE_TEST_PLAN ${at} cost)
  endif()
  # The slow tests of this program: an entry each, and left out of its shards.
  set(slow "")
  list(LENGTH KELVANE_SLOW_TESTS length)
  math(EXPR last "${length} - 1")
  foreach(at RANGE 0 ${last} 3)
    list(GET KELVANE_SLOW_TESTS ${at} program)
    if(NOT program STREQUAL target)
      continue()
    endif()
    math(EXPR next "${at} + 1")
    list(GET KELVANE_SLOW_TESTS ${next} test)
    math(EXPR next "${at} + 2")
    list(GET KELVANE_SLOW_TESTS ${next} seconds)
    list(APPEND slow ${test})
    add_test(NAME ${target}/${test} COMMAND ${target} --gtest_filter=${test})
    # A renamed test would leave its entry running nothing, silently: it runs in a shard then.
    set_tests_properties(${target}/${test} PROPERTIES TIMEOUT 1200 COST ${seconds}
      FAIL_REGULAR_EXPRESSION "Running 0 tests" ENVIRONMENT_MODIFICATION "${KELVANE_TEST_DATA_HOME}")
  endforeach()
  set(filter "")
  if(slow)
    list(JOIN slow ":" filter)
    set(filter "GTEST_FILTER=-${filter};")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}/${shard} COMMAND ${target})
    set_tests_properties(${target}/${shard} PROPERTIES TIMEOUT 1200 COST ${cost}
      ENVIRONMENT "${filter}GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
      ENVIRONMENT_MODIFICATION "${KELVANE_TEST_DATA_HOME}")
  endforeach()
endfunction()
