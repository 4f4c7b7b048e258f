# quelvar_fuzz(NAME src... CORPUS dir [LIBS lib...] [GENERES n])
#
# A fuzz target defines LLVMFuzzerTestOneInput. With clang it is built with
# libFuzzer and its test fuzzes for QUELVAR_FUZZ_SECONDES seconds from the
# seed corpus; with g++ it is linked to pilote.cc, which replays the seeds
# and then GENERES inputs mutated from them with a fixed seed. Either way a
# second test, labelled `longue`, runs much longer; it only runs with
# QUELVAR_LONGUE=1 in the environment (else it reports itself skipped), so
# the ordinary test command stays fast:
#
#   ctest --preset longue
include_guard(GLOBAL)

set(QUELVAR_FUZZ_SECONDES 4 CACHE STRING "Seconds each fuzz target runs in the ordinary tests")
set(QUELVAR_FUZZ_SECONDES_LONGUE 600 CACHE STRING "Seconds each fuzz target runs in the long tests")

function(quelvar_fuzz nom)
  cmake_parse_arguments(F "" "CORPUS;GENERES" "LIBS" ${ARGN})
  if(NOT F_GENERES)
    set(F_GENERES 20000)
  endif()
  math(EXPR generes_longue "${F_GENERES} * 200")
  # ThreadSanitizer slows these single-threaded targets some twentyfold
  # without checking anything more in them.
  if(QUELVAR_SANITIZER STREQUAL "thread")
    math(EXPR F_GENERES "${F_GENERES} / 20")
  endif()
  add_executable(${nom} ${F_UNPARSED_ARGUMENTS})
  target_include_directories(${nom} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  quelvar_plateforme_des_essais(${nom} F_LIBS)
  target_link_libraries(${nom} PRIVATE ${F_LIBS})
  set_target_properties(${nom} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(graines ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  set(sautable ${PROJECT_SOURCE_DIR}/tests/fuzz/support/si_longue.sh)

  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${nom} PRIVATE -fsanitize=fuzzer)
    target_link_options(${nom} PRIVATE -fsanitize=fuzzer)
    # libFuzzer adds what it finds to its first directory: a working copy in
    # the build tree, never the seeds in the sources. Crashing inputs land in
    # artefacts/ beside it.
    set(travail ${CMAKE_CURRENT_BINARY_DIR}/corpus)
    set(artefacts ${CMAKE_CURRENT_BINARY_DIR}/artefacts/)
    file(MAKE_DIRECTORY ${travail} ${artefacts})
    set(options -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
                -artifact_prefix=${artefacts} ${travail} ${graines})
    add_test(NAME fuzz.${nom} COMMAND ${nom} -max_total_time=${QUELVAR_FUZZ_SECONDES} ${options})
    add_test(NAME fuzz.${nom}.longue
             COMMAND sh ${sautable} $<TARGET_FILE:${nom}>
                     -max_total_time=${QUELVAR_FUZZ_SECONDES_LONGUE} ${options})
  else()
    target_sources(${nom} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/support/pilote.cc)
    add_test(NAME fuzz.${nom} COMMAND ${nom} --generes=${F_GENERES} ${graines})
    add_test(NAME fuzz.${nom}.longue
             COMMAND sh ${sautable} $<TARGET_FILE:${nom}> --generes=${generes_longue} --graine=0
                     ${graines})
  endif()
  set_tests_properties(fuzz.${nom} PROPERTIES LABELS fuzz TIMEOUT 120)
  set_tests_properties(fuzz.${nom}.longue PROPERTIES LABELS "fuzz;longue" SKIP_RETURN_CODE 77
                       TIMEOUT 7200)
  quelvar_locale_c(fuzz.${nom} fuzz.${nom}.longue)
endfunction()
