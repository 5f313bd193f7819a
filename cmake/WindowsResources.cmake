# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows executable carries besides its code: the icon, the version resource that
# Properties > Details shows, and the manifest (common controls 6, per-monitor DPI awareness,
# long paths, Windows 10 and later, no elevation).
set(PENNAROW_COMPANY "The Pennarow developers")
# ASCII only: the resource compiler reads the script in the build machine's code page.
set(PENNAROW_COPYRIGHT "Copyright (C) 2026 The Pennarow developers. GPL-3.0-or-later.")

function(pennarow_windows_resources target description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(icon ${PROJECT_SOURCE_DIR}/app/icons/pennarow.ico)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(manifest ${dir}/${name}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/windows.manifest.in ${manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/windows.rc.in ${dir}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${name}.rc)
  # windres does not see what the script includes.
  set_source_files_properties(${dir}/${name}.rc PROPERTIES
                              OBJECT_DEPENDS "${icon};${manifest}")
  if(COMMAND pennarow_windows_test)
    pennarow_windows_test(win.${name}_resources resources $<TARGET_FILE:${target}>)
  endif()
endfunction()
