# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows half of the tests: the Qt-free libraries and their tests are cross-built with
# mingw-w64 into <build>/windows, and each Windows test program runs under Wine as a test
# named "win.<program>" in this build's ctest run.
find_program(PENNAROW_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(PENNAROW_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PENNAROW_WINE64 NAMES wine64 wine)
find_program(PENNAROW_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PENNAROW_WINESERVER NAMES wineserver)

set(found OFF)
if(PENNAROW_MINGW_CXX AND PENNAROW_WINE64 AND PENNAROW_WINESERVER)
  set(found ON)
endif()
option(PENNAROW_WINDOWS_TESTS "Cross-build with mingw-w64 and run the Windows tests under Wine"
       ${found})
if(NOT PENNAROW_WINDOWS_TESTS)
  return()
endif()
if(NOT found)
  message(FATAL_ERROR "PENNAROW_WINDOWS_TESTS needs x86_64-w64-mingw32-g++-posix, wine64 and "
                      "wineserver (scripts/deps.sh test installs them)")
endif()

find_program(PENNAROW_BASH bash REQUIRED)

# With a Qt built for Windows (scripts/windows-qt.sh prints where), the cross build is the whole
# program: the window and its QtTest tests too, and the zip a Windows user downloads.
set(PENNAROW_WINDOWS_QT "" CACHE PATH "A Qt for mingw-w64, for a cross build of the whole program")
if(PENNAROW_WINDOWS_QT)
  set(windows_args
    -DCMAKE_TOOLCHAIN_FILE=${PENNAROW_WINDOWS_QT}/lib/cmake/Qt6/qt.toolchain.cmake
    -DQT_CHAINLOAD_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DPENNAROW_CORE_ONLY=OFF)
else()
  set(windows_args
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DPENNAROW_CORE_ONLY=ON)
endif()

include(ExternalProject)
set(windows_dir ${CMAKE_BINARY_DIR}/windows)
set(wine_dir ${CMAKE_BINARY_DIR}/wine)
set(test_list ${windows_dir}/windows-tests.txt)
ExternalProject_Add(pennarow_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_dir}
  # Inside the cross build's folder, so that removing it builds it all again.
  STAMP_DIR ${windows_dir}/stamp
  TMP_DIR ${windows_dir}/tmp
  CMAKE_ARGS
    ${windows_args}
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DPENNAROW_BENCH=OFF
    -DPENNAROW_WERROR=${PENNAROW_WERROR}
    -DPENNAROW_WINDOWS_TEST_LIST=${test_list}
  # Our sources change between builds; let the inner build decide what is out of date.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
)

set(runner ${PROJECT_SOURCE_DIR}/cmake/wine-test.sh)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(wine_env PENNAROW_WINE64=${PENNAROW_WINE64} PENNAROW_WINESERVER=${PENNAROW_WINESERVER}
             PENNAROW_PYTHON=${Python3_EXECUTABLE} PENNAROW_VERSION=${PROJECT_VERSION})

# One prefix per run, made before any Windows test starts and removed after the last one.
add_test(NAME win.wine_prefix COMMAND ${PENNAROW_BASH} ${runner} ${wine_dir} setup)
add_test(NAME win.wine_stop COMMAND ${PENNAROW_BASH} ${runner} ${wine_dir} stop)
set_tests_properties(win.wine_prefix PROPERTIES FIXTURES_SETUP pennarow_wine TIMEOUT 180
                                                ENVIRONMENT "${wine_env}")
set_tests_properties(win.wine_stop PROPERTIES FIXTURES_CLEANUP pennarow_wine TIMEOUT 60
                                              ENVIRONMENT "${wine_env}")

# The programs are known only once the cross build has configured, so ctest reads their list
# when it runs.
set(include_file ${CMAKE_BINARY_DIR}/windows-tests.cmake)
file(CONFIGURE OUTPUT ${include_file} @ONLY CONTENT [=[
if(NOT EXISTS "@test_list@")
  add_test(win.NOT_BUILT "@PENNAROW_BASH@" -c "echo 'The Windows tests are not built.'; exit 1")
  return()
endif()
file(STRINGS "@test_list@" programs)
foreach(line IN LISTS programs)
  string(FIND "${line}" "=" eq)
  string(SUBSTRING "${line}" 0 ${eq} name)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${line}" ${start} -1 entry)
  string(FIND "${entry}" ":" colon)
  string(SUBSTRING "${entry}" 0 ${colon} kind)
  math(EXPR start "${colon} + 1")
  string(SUBSTRING "${entry}" ${start} -1 file)
  if(kind STREQUAL "gtest")
    set(kind run)
  endif()
  add_test("${name}" "@PENNAROW_BASH@" "@runner@" "@wine_dir@" ${kind} "${file}")
  set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED pennarow_wine TIMEOUT 300
    WORKING_DIRECTORY "@windows_dir@" ENVIRONMENT "@wine_env@")
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
