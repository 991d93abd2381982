# qantel_module(NAME [DEPS target...] [TEST_DEPS target...])
#
# Builds the folder's *.cc files (without *_test.cc) as the static library
# qantel_NAME, and its *_test.cc files as the GoogleTest binary NAME_test,
# registered with CTest.
function(qantel_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$")
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  if(sources)
    add_library(qantel_${name} STATIC ${sources})
  else()
    add_library(qantel_${name} INTERFACE)
  endif()
  if(sources)
    target_link_libraries(qantel_${name} PUBLIC qantel_common ${M_DEPS})
  else()
    target_link_libraries(qantel_${name} INTERFACE qantel_common ${M_DEPS})
  endif()
  if(tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE qantel_${name} ${M_TEST_DEPS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
