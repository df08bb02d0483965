# Windows: Qt's DLLs, platform plugin, multimedia backend and translations beside the program,
# after each build (so it starts from the build folder) and in the installed tree.
function(kesta_deploy_qt target)
  if(TARGET Qt6::windeployqt)
    get_target_property(KESTA_WINDEPLOYQT Qt6::windeployqt IMPORTED_LOCATION)
  else()
    get_target_property(qmake Qt6::qmake IMPORTED_LOCATION)
    get_filename_component(qt_bin "${qmake}" DIRECTORY)
    find_program(KESTA_WINDEPLOYQT windeployqt HINTS "${qt_bin}")
  endif()
  if(NOT KESTA_WINDEPLOYQT)
    message(WARNING "windeployqt not found beside Qt: ${target} will need Qt's DLLs on the PATH")
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${KESTA_WINDEPLOYQT}" --no-compiler-runtime --no-system-d3d-compiler --no-opengl-sw
            "$<TARGET_FILE:${target}>"
    COMMENT "Deploying Qt beside ${target}"
    VERBATIM)
  install(CODE "execute_process(COMMAND \"${KESTA_WINDEPLOYQT}\" --no-system-d3d-compiler --no-opengl-sw
                \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")")
endfunction()
