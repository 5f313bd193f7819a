# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# Everything is linked statically, so the executables run without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PENNAROW_MINGW_TRIPLET x86_64-w64-mingw32)
# The -posix variant has std::thread and std::mutex (through winpthreads).
set(CMAKE_C_COMPILER ${PENNAROW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PENNAROW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PENNAROW_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PENNAROW_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
