# Helpers shared by the module CMake files.
#
# velloran_module(NAME [DEPS ...])
#   A static library `velloran_NAME` from every .cpp below src/NAME, except the
#   Qt folders (`ui/`), which the front end builds on its own.
function(velloran_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/ui/")
  if(NOT sources)
    return()  # a module whose code has not been written yet
  endif()
  add_library(velloran_${name} STATIC ${sources})
  target_include_directories(velloran_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(velloran_${name} PUBLIC ${ARG_DEPS})
endfunction()

# velloran_test_suite(NAME LIBS ...)
#   One GoogleTest program `test_NAME` from every *_test.cpp below tests/NAME
#   (the test helpers' own programs live in subfolders named `helpers/`).
#   Each test runs as its own CTest case, so `ctest -j` spreads them.
function(velloran_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(libs)
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib} OR NOT lib MATCHES "^velloran_")
      list(APPEND libs ${lib})
    endif()
  endforeach()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE
      VELLORAN_CORPUS_DIR="${VELLORAN_CORPUS_DIR}"
      VELLORAN_GENERATED_MEDIA_DIR="${VELLORAN_GENERATED_MEDIA_DIR}"
      VELLORAN_RES_DIR="${VELLORAN_RES_DIR}"
      VELLORAN_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests"
      VELLORAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
      VELLORAN_STAGE_DIR="${VELLORAN_STAGE_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "VELLORAN_SERVER_NETWORK=off")
endfunction()

# Programs that a suite's tests start (the e2e tests, the multi-process tests)
# are built before the suite.
function(velloran_test_needs suite)
  foreach(prog ${ARGN})
    if(TARGET test_${suite} AND TARGET ${prog})
      add_dependencies(test_${suite} ${prog})
    endif()
  endforeach()
endfunction()
