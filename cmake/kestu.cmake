# Helpers shared by every directory of the tree.
#
# kestu_add_sources(TARGET)
#   Adds every .cc/.c file of the calling directory that is not a test
#   (*_test.cc) and not a program entry (main.cc) to TARGET.
#
# kestu_add_tests(NAME LIBS...)
#   Builds every *_test.cc of the calling directory into one test program
#   NAME, linked with LIBS and GoogleTest, and registers its cases with CTest.

function(kestu_add_sources target)
  file(GLOB _srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cc" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(FILTER _srcs EXCLUDE REGEX "_test\\.cc$")
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cc$")
  if(NOT _srcs)
    # A library whose directory has no module yet still builds.
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cc")
    file(WRITE "${_empty}" "")
    set(_srcs "${_empty}")
  endif()
  target_sources(${target} PRIVATE ${_srcs})
endfunction()

function(kestu_add_tests name)
  if(NOT KESTU_BUILD_TESTS)
    return()
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc")
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KESTU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
