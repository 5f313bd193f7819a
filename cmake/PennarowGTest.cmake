# SPDX-License-Identifier: GPL-3.0-or-later
# GoogleTest for the tests: the system's package in a native build. Debian has no GoogleTest
# for mingw-w64, so a cross build compiles it from Debian's sources with the same toolchain.
# Either way the tests link GTest::gtest or GTest::gtest_main.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  return()
endif()

set(PENNAROW_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# SYSTEM keeps warnings from GoogleTest's headers out of our -Werror builds.
add_subdirectory(${PENNAROW_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()

# The test programs cannot run on the build machine, so their cases are not listed here.
# Instead each test program is recorded, and the native build runs it whole under Wine:
# KIND is gtest or qtest (a test program of that framework) or zip (the packed program).
function(pennarow_windows_test name kind file)
  set_property(GLOBAL APPEND PROPERTY PENNAROW_WINDOWS_TEST_LINES "${name}=${kind}:${file}")
endfunction()
function(gtest_discover_tests target)
  pennarow_windows_test(win.${target} gtest $<TARGET_FILE:${target}>)
endfunction()

# Lines of "name=kind:file" for the native build to read; written once every directory is known.
function(pennarow_write_windows_test_list)
  get_property(lines GLOBAL PROPERTY PENNAROW_WINDOWS_TEST_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${PENNAROW_WINDOWS_TEST_LIST} CONTENT "${content}\n")
endfunction()
if(PENNAROW_WINDOWS_TEST_LIST)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pennarow_write_windows_test_list)
endif()
