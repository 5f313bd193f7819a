# SPDX-License-Identifier: GPL-3.0-or-later
# LICENSE.txt and THIRD-PARTY-NOTICES.txt for the Windows zip and installer: Pennarow's own
# licence, and what else is linked into the executables, under which terms, and where its
# source is. The full statements are the copyright files of the Debian packages the build used.
set(notices_dir ${CMAKE_BINARY_DIR}/generated/notices)
set(PENNAROW_LICENSE_TXT ${notices_dir}/LICENSE.txt)
set(PENNAROW_NOTICES_TXT ${notices_dir}/THIRD-PARTY-NOTICES.txt)

# The source package and version a Debian package was built from; "unknown" off Debian.
function(pennarow_debian_source package out)
  set(text unknown)
  find_program(PENNAROW_DPKG_QUERY dpkg-query)
  if(PENNAROW_DPKG_QUERY)
    execute_process(COMMAND ${PENNAROW_DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}"
                            ${package}
                    OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0 OR text STREQUAL "")
      set(text unknown)
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

pennarow_debian_source(qt6-base-dev qt_source)
pennarow_debian_source(libcli11-dev cli11_source)
pennarow_debian_source(nlohmann-json3-dev json_source)
pennarow_debian_source(mingw-w64-x86-64-dev mingw_source)
pennarow_debian_source(gcc-mingw-w64-x86-64-posix-runtime gcc_source)

set(notices [=[
Pennarow @PROJECT_VERSION@ for Windows: third-party notices

Pennarow is free software under the GNU General Public License, version 3 or (at your
option) any later version (LICENSE.txt). Its source: @PENNAROW_HOMEPAGE@

Linked into its executables are the following programs' parts. Each is used under the terms
named, which allow passing them on with Pennarow; the full copyright and licence statements
follow at the end of this file.

1. Qt @qt_upstream@ (Qt Core, Qt Gui, Qt Widgets, with the copies of zlib, PCRE2, libpng,
   FreeType, HarfBuzz and the other libraries that Qt itself bundles), in pennarow.exe.
   Licence: LGPL-3.0-only, GPL-2.0-only or GPL-3.0-only; linked statically, it is used
   under the GPL, version 3, the licence of the whole program.
   Source: Debian's qt6-base source package, version @qt_source_version@ (source
   package "@qt_source_name@"):
     apt-get source qt6-base=@qt_source_version@
     https://deb.debian.org/debian/pool/main/q/qt6-base/
     https://snapshot.debian.org/package/qt6-base/@qt_source_version@/
   Pennarow's scripts/windows-qt.sh downloads it and builds this Qt from it, with the
   options it lists; the built program is Pennarow's source above linked against it.

2. CLI11 (command-line parsing), in pennarow-cli.exe.
   Licence: BSD-3-Clause.
   Source: Debian's @cli11_source@ source package, https://github.com/CLIUtils/CLI11

3. JSON for Modern C++ (nlohmann-json), in pennarow-cli.exe.
   Licence: MIT.
   Source: Debian's @json_source@ source package, https://github.com/nlohmann/json

4. The mingw-w64 runtime (the C runtime start-up, winpthreads), in both executables.
   Licence: ZPL-2.1, MIT and others, as listed below.
   Source: Debian's @mingw_source@ source package, https://www.mingw-w64.org/

5. GCC's runtime libraries (libstdc++, libgcc), in both executables.
   Licence: GPL-3.0-or-later with the GCC Runtime Library Exception.
   Source: Debian's @gcc_source@ source package (GCC for mingw-w64), https://gcc.gnu.org/

Debian's source packages: https://sources.debian.org/ and, for every version that Debian
ever published, https://snapshot.debian.org/
]=])
string(REPLACE " " ";" qt_source_parts "${qt_source}")
list(GET qt_source_parts 0 qt_source_name)
list(LENGTH qt_source_parts parts)
set(qt_source_version unknown)
if(parts GREATER 1)
  list(GET qt_source_parts 1 qt_source_version)
endif()
# The Qt for Windows is built from this very source package (scripts/windows-qt.sh).
string(REGEX REPLACE "^[0-9]+:" "" qt_upstream "${qt_source_version}")
string(REGEX REPLACE "[+~-].*$" "" qt_upstream "${qt_upstream}")
string(CONFIGURE "${notices}" notices @ONLY)

foreach(entry "Qt (qt6-base)|/usr/share/doc/qt6-base-dev/copyright"
              "CLI11|/usr/share/doc/libcli11-dev/copyright"
              "nlohmann-json|/usr/share/doc/nlohmann-json3-dev/copyright"
              "mingw-w64|/usr/share/doc/mingw-w64-x86-64-dev/copyright"
              "GCC for mingw-w64|/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 title)
  list(GET entry 1 file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the Windows notices need the copyright file of "
                        "each package linked in (scripts/deps.sh windows installs them)")
  endif()
  file(READ ${file} statement)
  string(APPEND notices "\n\n==== ${title}: the copyright file of Debian's package ====\n\n"
         "${statement}")
endforeach()

# Notepad on older Windows shows a file with bare line feeds as one line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
foreach(name license notices)
  string(REPLACE "\r\n" "\n" ${name} "${${name}}")
  string(REPLACE "\n" "\r\n" ${name} "${${name}}")
endforeach()
# Written as they are (no @VAR@ replaced in them), and touched only when they change.
file(MAKE_DIRECTORY ${notices_dir})
file(WRITE ${notices_dir}/LICENSE.txt.new "${license}")
file(WRITE ${notices_dir}/THIRD-PARTY-NOTICES.txt.new "${notices}")
configure_file(${notices_dir}/LICENSE.txt.new ${PENNAROW_LICENSE_TXT} COPYONLY)
configure_file(${notices_dir}/THIRD-PARTY-NOTICES.txt.new ${PENNAROW_NOTICES_TXT} COPYONLY)
