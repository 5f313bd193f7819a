# SPDX-License-Identifier: GPL-3.0-or-later
# PENNAROW_SANITIZE: every target of the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, any finding ending the program. PENNAROW_FUZZ: the libFuzzer
# targets in fuzz/, which need clang; their libraries then carry coverage instrumentation too.
option(PENNAROW_SANITIZE "Build with -fsanitize=address,undefined" OFF)
option(PENNAROW_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(PENNAROW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PENNAROW_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(PENNAROW_SANITIZE ON)
  # The fuzz tests run from ctest even in a build without the other tests.
  enable_testing()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(PENNAROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
