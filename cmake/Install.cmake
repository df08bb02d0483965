# What a user runs and reads, installed in the usual places: the tool and the virtual adapter (the
# window installs itself beside its target), the menu entry and icons, the software-centre data,
# the man pages, the shell completion and the guide. The build lays the generated parts out under
# the build folder as they are installed, so the window run from the build finds its guide too.
include(GNUInstallDirs)

# On: every tool the packages need must be there (the package preset); off: a missing one only
# leaves its part out of a developer's build.
option(KESTA_PACKAGING "Fail the configuration when a tool that makes the installed files is missing" OFF)
set(kesta_required)
if(KESTA_PACKAGING)
  set(kesta_required REQUIRED)
endif()

# The sanitizer and fuzzing builds are never installed: they make none of it.
if(KESTA_SANITIZE OR KESTA_FUZZ)
  return()
endif()

install(TARGETS kesta-px-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
if(TARGET kesta-px-adapter-sim)
  install(TARGETS kesta-px-adapter-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endif()

# The guide: docs/ru/README.md turned into a web page with its pictures beside it.
if(WIN32)
  set(KESTA_GUIDE_DIR doc/ru)
else()
  set(KESTA_GUIDE_DIR ${CMAKE_INSTALL_DATADIR}/doc/kesta-px/ru)
endif()
find_program(KESTA_CMARK cmark ${kesta_required})
if(KESTA_CMARK)
  set(guide_out ${PROJECT_BINARY_DIR}/${KESTA_GUIDE_DIR})
  file(GLOB guide_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/ru/img/*.png)
  set(copy_pictures)
  if(guide_pictures)
    set(copy_pictures COMMAND ${CMAKE_COMMAND} -E copy_if_different ${guide_pictures} ${guide_out}/img)
  endif()
  add_custom_command(OUTPUT ${guide_out}/index.html
    COMMAND ${CMAKE_COMMAND} -DCMARK=${KESTA_CMARK} -DSOURCE=${PROJECT_SOURCE_DIR}/docs/ru/README.md
            -DOUTPUT=${guide_out}/index.html -P ${PROJECT_SOURCE_DIR}/cmake/GuideHtml.cmake
    COMMAND ${CMAKE_COMMAND} -E make_directory ${guide_out}/img
    ${copy_pictures}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/ru/README.md ${PROJECT_SOURCE_DIR}/cmake/GuideHtml.cmake ${guide_pictures}
    COMMENT "Making the guide's web page"
    VERBATIM)
  add_custom_target(kesta_guide ALL DEPENDS ${guide_out}/index.html)
  install(FILES ${guide_out}/index.html DESTINATION ${KESTA_GUIDE_DIR} COMPONENT docs)
  install(FILES ${guide_pictures} DESTINATION ${KESTA_GUIDE_DIR}/img COMPONENT docs)
else()
  message(STATUS "cmark not found: the guide is not made into a web page")
endif()

if(WIN32)
  # The sounds go beside the programs; the window's own rules bring them when it is built.
  if(NOT KESTA_BUILD_WINDOW)
    install(FILES ${PROJECT_SOURCE_DIR}/data/sound_ok.wav ${PROJECT_SOURCE_DIR}/data/sound_err.wav
            DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  endif()
  return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/kesta-px-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/data/kesta-px.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME org.example.kesta_px.metainfo.xml COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_SOURCE_DIR}/packaging/debian/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kesta-px COMPONENT docs)

# Compressed as Debian wants them: gzip -9 without a name or time stamp, so builds are the same.
function(kesta_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(generated)
kesta_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
list(APPEND generated ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kesta-px COMPONENT docs)

# The icon at each size the menus ask for, drawn from the one SVG.
find_program(KESTA_RSVG_CONVERT rsvg-convert ${kesta_required})
if(KESTA_RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/kesta-px.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${KESTA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/data/kesta-px.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/data/kesta-px.svg
      VERBATIM)
    list(APPEND generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT tool)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: no PNG icons")
endif()

# The man pages, English and Russian, from each program's own --help and --version, so that they
# follow the programs; the include files add what --help does not say.
find_program(KESTA_HELP2MAN help2man ${kesta_required})
set(man_programs kesta-px-cli kesta-px-adapter-sim)
if(TARGET kesta-px)
  list(APPEND man_programs kesta-px)
endif()
if(KESTA_HELP2MAN)
  foreach(program IN LISTS man_programs)
    foreach(lang en ru)
      if(lang STREQUAL "en")
        set(locale C.UTF-8)
        set(dir man1)
      else()
        set(locale ru_RU.UTF-8)
        set(dir ru/man1)
      endif()
      set(include ${PROJECT_SOURCE_DIR}/packaging/man/${program}.${lang}.h2m)
      set(page ${PROJECT_BINARY_DIR}/man/${dir}/${program}.1)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/${dir}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                ${KESTA_HELP2MAN} --no-info --no-discard-stderr -L ${locale} --include ${include}
                --output ${page} $<TARGET_FILE:${program}>
        COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DLANG=${lang} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
        COMMAND gzip -9nf ${page}
        DEPENDS ${program} ${include} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
        COMMENT "Making the man page ${program}(1), ${lang}"
        VERBATIM)
      list(APPEND generated ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${dir} COMPONENT docs)
    endforeach()
  endforeach()
else()
  message(STATUS "help2man not found: no man pages")
endif()
add_custom_target(kesta_installed_files ALL DEPENDS ${generated})
