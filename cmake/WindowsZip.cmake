# SPDX-License-Identifier: GPL-3.0-or-later
# The zip a Windows user downloads: one folder holding pennarow.exe (and pennarow-cli.exe when
# that tool is built), ready to run once Check.exe is put beside it. Qt is linked statically,
# so the executables import nothing but Windows' own DLLs.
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

Put the game's Check.exe into this folder, beside pennarow.exe, then start pennarow.exe.
Pennarow writes Check2.bat into this folder after each save, so keep the folder somewhere
you may write to (not in Program Files).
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
  COMMAND ${CMAKE_COMMAND} -E copy ${readme} ${folder}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PENNAROW_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${PENNAROW_ZIP} --format=zip ${PENNAROW_ZIP_NAME}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS ${zip_programs} ${readme}
  COMMENT "Packing ${PENNAROW_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(pennarow_zip ALL DEPENDS ${PENNAROW_ZIP})

# The native build's Wine tests start the unzipped program with a starter that catches its
# output, which they find beside the zip.
if(COMMAND pennarow_windows_test)
  add_executable(pennarow_output_to_file app/tests/output_to_file.cpp)
  target_link_libraries(pennarow_output_to_file PRIVATE pennarow_warnings)
  set_target_properties(pennarow_output_to_file PROPERTIES OUTPUT_NAME output_to_file
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  pennarow_windows_test(win.zip_starts zip ${PENNAROW_ZIP})
endif()
