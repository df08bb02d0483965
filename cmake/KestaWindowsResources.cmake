# The Windows program's own resources: its icon (the SVG drawn to an .ico at build time), the
# version information shown in the file's properties, and a manifest that declares it aware of
# each monitor's DPI (sharp tables at 150 %) and asks for the current common controls.
function(kesta_add_windows_resources target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(icon_line "")
  find_program(KESTA_RSVG_CONVERT rsvg-convert)
  find_program(KESTA_IM_CONVERT NAMES convert magick)
  if(KESTA_RSVG_CONVERT AND KESTA_IM_CONVERT)
    set(svg "${PROJECT_SOURCE_DIR}/data/${target}.svg")
    set(ico "${out}/${target}.ico")
    set(pngs "")
    set(commands "")
    # The sizes Windows asks for: the title bar, the taskbar, Explorer's views.
    foreach(size 16 20 24 32 40 48 64 256)
      list(APPEND pngs "${out}/icon-${size}.png")
      list(APPEND commands COMMAND "${KESTA_RSVG_CONVERT}" -w ${size} -h ${size} -o "${out}/icon-${size}.png" "${svg}")
    endforeach()
    add_custom_command(OUTPUT "${ico}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${out}"
      ${commands}
      COMMAND "${KESTA_IM_CONVERT}" ${pngs} "${ico}"
      DEPENDS "${svg}"
      COMMENT "Drawing ${target}.ico"
      VERBATIM)
    set(icon_line "1 ICON \"${ico}\"")
  else()
    message(STATUS "rsvg-convert or ImageMagick not found: ${target}.exe without its icon")
  endif()
  string(REPLACE "." "," KESTA_VERSION_COMMAS "${PROJECT_VERSION}")
  set(KESTA_ICON_LINE "${icon_line}")
  set(KESTA_MANIFEST "${out}/${target}.manifest")
  set(KESTA_TARGET "${target}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in" "${KESTA_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in" "${out}/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${out}/${target}.rc")
  if(MSVC)
    # The manifest is in the resources; the linker's own would be a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
  if(icon_line)
    set_source_files_properties("${out}/${target}.rc" PROPERTIES OBJECT_DEPENDS "${ico};${KESTA_MANIFEST}")
  endif()
endfunction()
