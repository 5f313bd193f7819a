# SPDX-License-Identifier: GPL-3.0-or-later
# The zip a Windows user downloads: one folder holding pennarow.exe (and pennarow-cli.exe when
# that tool is built), ready to run once Check.exe is put beside it, with the licence and the
# third-party notices. Qt is linked statically, so the executables import nothing but
# Windows' own DLLs. With wixl (msitools) the same files also go into an installer.
include(${PROJECT_SOURCE_DIR}/cmake/ThirdPartyNotices.cmake)
set(PENNAROW_ZIP_NAME pennarow-${PROJECT_VERSION}-win64)
set(PENNAROW_ZIP ${CMAKE_BINARY_DIR}/${PENNAROW_ZIP_NAME}.zip)

set(zip_targets pennarow)
if(TARGET pennarow-cli)
  list(APPEND zip_targets pennarow-cli)
endif()
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(readme ${CMAKE_BINARY_DIR}/generated/README.txt)
file(CONFIGURE OUTPUT ${readme} NEWLINE_STYLE CRLF CONTENT [=[
Pennarow @PROJECT_VERSION@ edits the info block of ZQ3 track files (*.dat).

Put the game's Check.exe into the folder that holds pennarow.exe, then start pennarow.exe.
Pennarow runs Check.exe on each track it saves, through a Check2.bat it writes into that
folder (or into %LOCALAPPDATA%\Pennarow when it cannot), so keep the program in a folder you
may write to:

- From the zip: the folder you unzipped it into (not one in Program Files).
- Installed (pennarow-@PROJECT_VERSION@-win64.msi): %LOCALAPPDATA%\Programs\Pennarow. Type that
  into Explorer's address bar, or right-click Pennarow in the Start menu and choose
  "Open file location".

pennarow-cli.exe shows and changes many tracks from a command prompt: pennarow-cli --help.

Pennarow is free software: you may pass it on and change it under the GNU General Public
License, version 3 or later (LICENSE.txt). THIRD-PARTY-NOTICES.txt names what else is in
it and where its source is. Pennarow's own source: @PENNAROW_HOMEPAGE@
]=] @ONLY)

set(folder ${zip_stage}/${PENNAROW_ZIP_NAME})
file(MAKE_DIRECTORY ${zip_stage})
set(copy_and_strip "")
set(zip_programs "")
foreach(target IN LISTS zip_targets)
  list(APPEND zip_programs $<TARGET_FILE:${target}>)
  # The symbols and debug information stay in the build.
  list(APPEND copy_and_strip
       COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${folder}
       COMMAND ${CMAKE_STRIP} --strip-all ${folder}/$<TARGET_FILE_NAME:${target}>)
endforeach()
add_custom_command(OUTPUT ${PENNAROW_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
  ${copy_and_strip}
  COMMAND ${CMAKE_COMMAND} -E copy ${readme} ${PENNAROW_LICENSE_TXT} ${PENNAROW_NOTICES_TXT}
          ${folder}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PENNAROW_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${PENNAROW_ZIP} --format=zip ${PENNAROW_ZIP_NAME}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_programs} ${readme} ${PENNAROW_LICENSE_TXT} ${PENNAROW_NOTICES_TXT}
  COMMENT "Packing ${PENNAROW_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(pennarow_zip ALL DEPENDS ${PENNAROW_ZIP})

# The installer holds the zip's folder as it is, and the icon for the uninstall entry.
find_program(PENNAROW_WIXL wixl)
set(PENNAROW_MSI ${CMAKE_BINARY_DIR}/${PENNAROW_ZIP_NAME}.msi)
set(PENNAROW_WXS ${PROJECT_SOURCE_DIR}/app/share/pennarow.wxs)
set(msi_stage ${CMAKE_BINARY_DIR}/msi-stage)
if(PENNAROW_WIXL AND TARGET pennarow-cli)
  add_custom_command(OUTPUT ${PENNAROW_MSI}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_stage}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${folder} ${msi_stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/app/icons/pennarow.ico ${msi_stage}
    # wixl takes the files' names relative to the folder it runs in.
    COMMAND ${CMAKE_COMMAND} -E chdir ${msi_stage} ${PENNAROW_WIXL} -a x64 -D Version=${PROJECT_VERSION}
            -D Homepage=${PENNAROW_HOMEPAGE} -o ${PENNAROW_MSI} ${PENNAROW_WXS}
    DEPENDS ${PENNAROW_ZIP} ${PENNAROW_WXS} ${PROJECT_SOURCE_DIR}/app/icons/pennarow.ico
    COMMENT "Making ${PENNAROW_ZIP_NAME}.msi"
    VERBATIM)
  add_custom_target(pennarow_msi ALL DEPENDS ${PENNAROW_MSI})
  # The zip's rule runs in its own target only, never twice at once.
  add_dependencies(pennarow_msi pennarow_zip)
elseif(NOT PENNAROW_WIXL)
  message(WARNING "wixl not found: the installer is not built (scripts/deps.sh windows "
                  "installs it)")
endif()

# The native build's Wine tests start the unzipped program with a starter that catches its
# output, which they find beside the zip.
if(COMMAND pennarow_windows_test)
  add_executable(pennarow_output_to_file app/tests/output_to_file.cpp)
  target_link_libraries(pennarow_output_to_file PRIVATE pennarow_warnings)
  set_target_properties(pennarow_output_to_file PROPERTIES OUTPUT_NAME output_to_file
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  pennarow_windows_test(win.zip_starts zip ${PENNAROW_ZIP})
  if(TARGET pennarow_msi)
    pennarow_windows_test(win.msi_round_trip msi ${PENNAROW_MSI})
  endif()
endif()
