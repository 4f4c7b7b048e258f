# quelvar_stress(NAME src... [SEUL]): a GoogleTest program of the stress
# tests, run on the built programs. SEUL: its tests run with no other test
# beside them (RUN_SERIAL), for their length is the load's where every
# Sleep(0) yields: there each Sleep(0) hands the processor to whatever else
# is runnable, and a run beside seven other tests on two processors took
# five to ten times as long as alone (the 96 MB conversion 678 s against
# 122 s). Its tests whose names end in "Longue" are the
# long runs: one CTest entry, labelled `longue`, that runs only with
# QUELVAR_LONGUE=1 in the environment (else it reports itself skipped):
#
#   ctest --preset longue   (which sets QUELVAR_LONGUE=1; the default preset leaves them out)
#
# The other tests are the bounded versions, in the ordinary test command.
# Their time limit is what the slowest of them takes where every Sleep(0)
# yields (PLATEFORME_SANS=tout, a CI leg), some minutes, with room: each is
# sized for what it must show, and each run of quelvar in it has a limit of
# its own (stress::Options) that tells a hang from a slow run.
# Imported targets belong to the directory that finds them.
find_package(SQLite3 REQUIRED)
include_guard(GLOBAL)

add_library(quelvar_stress_support STATIC
  ${PROJECT_SOURCE_DIR}/tests/stress/support/Processus.cc
  ${PROJECT_SOURCE_DIR}/tests/stress/support/Pages.cc)
target_include_directories(quelvar_stress_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(quelvar_stress_support PRIVATE
  QUELVAR_REPERTOIRE_BINAIRES="${CMAKE_BINARY_DIR}")
# ChaqueSleepCede reads the switches as the platform does.
target_include_directories(quelvar_stress_support PRIVATE ${PROJECT_SOURCE_DIR}/plateforme/src)

function(quelvar_stress nom)
  cmake_parse_arguments(S "SEUL" "" "" ${ARGN})
  set(serie)
  if(S_SEUL)
    set(serie RUN_SERIAL TRUE)
  endif()
  add_executable(${nom} ${S_UNPARSED_ARGUMENTS})
  target_link_libraries(${nom} PRIVATE GTest::gtest GTest::gtest_main quelvar_stress_support
                                       SQLite::SQLite3)
  target_include_directories(${nom} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${nom} PRIVATE QUELVAR_REPERTOIRE_BINAIRES="${CMAKE_BINARY_DIR}"
                                            QUELVAR_REPERTOIRE_SOURCES="${PROJECT_SOURCE_DIR}")
  set_target_properties(${nom} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${nom} quelvar Oustrane enregistreur registre)
  gtest_discover_tests(${nom} DISCOVERY_MODE PRE_TEST TEST_FILTER "-*Longue"
    PROPERTIES ENVIRONMENT "PLATEFORME_REGISTRE=${QUELVAR_REGISTRE_TESTS}"
               ENVIRONMENT_MODIFICATION "LC_ALL=set:C" LABELS stress TIMEOUT 1200 ${serie})
  add_test(NAME stress.${nom}.longue
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/fuzz/support/si_longue.sh
                   $<TARGET_FILE:${nom}> --gtest_filter=*Longue)
  set_tests_properties(stress.${nom}.longue PROPERTIES LABELS "stress;longue"
    SKIP_RETURN_CODE 77 TIMEOUT 14400
    ENVIRONMENT "PLATEFORME_REGISTRE=${QUELVAR_REGISTRE_TESTS}")
  quelvar_locale_c(stress.${nom}.longue)
endfunction()
