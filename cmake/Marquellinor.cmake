# Build options and helpers shared by every room.
#
#   MARQ_SANITIZE  build with AddressSanitizer and UndefinedBehaviorSanitizer
#                  (with clang also with fuzzer coverage, so fuzz targets build)
#   MARQ_TESTS     build the GoogleTest suites and register them with CTest
#   MARQ_BENCH     build the Google Benchmark programs (run them from an
#                  optimised build; tools/check builds them only to compile)
#   MARQ_WERROR    treat compiler warnings as errors (the test command sets it)
#   MARQ_FUZZ_SECONDS  how long CTest runs each fuzz target (0 = not at all)

option(MARQ_SANITIZE "Build with ASan and UBSan" OFF)
option(MARQ_WERROR "Treat compiler warnings as errors" OFF)
option(MARQ_TESTS "Build the tests" ON)
option(MARQ_BENCH "Build the benchmarks" OFF)
set(MARQ_FUZZ_SECONDS 0 CACHE STRING "Seconds CTest gives each fuzz target")

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)

add_compile_options(-Wall -Wextra)
# GCC 12 warns of overlapping copies inside std::string's operator+ that
# cannot happen (its bug 105329); later versions do not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(MARQ_WERROR)
  add_compile_options(-Werror)
endif()

set(MARQ_CAN_FUZZ OFF)
if(MARQ_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(MARQ_CAN_FUZZ ON)
  endif()
endif()

if(MARQ_TESTS OR MARQ_BENCH)
  enable_testing()
endif()

# SANE's test backend, which the scanner tests keep loaded, lies in SANE's
# own library folder (the multiarch folder on Debian and Ubuntu).
find_package(PkgConfig REQUIRED)
pkg_get_variable(MARQ_SANE_LIBDIR sane-backends libdir)

set(MARQ_TEST_ENV
    "MARQ_SANE_TEST_BACKEND=${MARQ_SANE_LIBDIR}/sane/libsane-test.so.1"
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/ubsan.supp"
    "MARQ_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "MARQ_BUILD_DIR=${PROJECT_BINARY_DIR}")

# The PostgreSQL cluster that the database tests start once and share.
set(MARQ_PG_CLUSTER ${PROJECT_BINARY_DIR}/tests/database/pg-cluster)

# marq_add_gtest(name SOURCES a.cpp ... LIBS lib ... [ENV VAR=value ...] [LABELS l ...]
#                [PROPERTIES prop value ...] [PREFIX text] [ON_DATA_SOURCES])
# One GoogleTest executable; each test case becomes a CTest test, its name
# behind PREFIX. PROPERTIES go to every test case (e.g. FIXTURES_REQUIRED).
# ON_DATA_SOURCES: the tests run on the shared cluster, started before them.
function(marq_add_gtest name)
  cmake_parse_arguments(ARG "ON_DATA_SOURCES" "PREFIX" "SOURCES;LIBS;ENV;LABELS;PROPERTIES" ${ARGN})
  if(NOT MARQ_TESTS)
    return()
  endif()
  if(ARG_ON_DATA_SOURCES)
    list(APPEND ARG_ENV MARQ_PG_CLUSTER=${MARQ_PG_CLUSTER})
    list(APPEND ARG_PROPERTIES FIXTURES_REQUIRED pg_cluster)
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  # Discovered tests take their properties as one flat list, which splits an
  # environment; the tests run through `cmake -E env` instead.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${MARQ_TEST_ENV};${ARG_ENV}")
  set(props TIMEOUT 600)
  if(ARG_LABELS)
    list(APPEND props LABELS ${ARG_LABELS})
  endif()
  list(APPEND props ${ARG_PROPERTIES})
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# marq_add_fuzzer(name SOURCES a.cpp ... LIBS lib ... [SECONDS n] [SEEDS file ...])
# A libFuzzer target (clang sanitizer builds only); CTest runs it for SECONDS,
# capped by MARQ_FUZZ_SECONDS, with its corpus in the build tree, which
# starts with the SEEDS files.
function(marq_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT MARQ_CAN_FUZZ OR NOT MARQ_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 30)
  endif()
  if(MARQ_FUZZ_SECONDS GREATER 0)
    if(ARG_SECONDS GREATER MARQ_FUZZ_SECONDS)
      set(ARG_SECONDS ${MARQ_FUZZ_SECONDS})
    endif()
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    if(ARG_SEEDS)
      file(COPY ${ARG_SEEDS} DESTINATION ${corpus})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${name} -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 -print_final_stats=0 ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES
      ENVIRONMENT "${MARQ_TEST_ENV}" LABELS fuzz TIMEOUT ${ARG_SECONDS}0)
  endif()
endfunction()

# marq_add_benchmark(name SOURCES a.cpp ... LIBS lib ...)
# The main is tests/support/BenchMain.cpp: it ends what the run kept and the
# QApplication before the program ends (tests/support/BenchApp.h).
function(marq_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT MARQ_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/BenchMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Qt6::Widgets)
endfunction()
