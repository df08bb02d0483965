# The window's Windows build made on Linux: Qt's qtbase cross-built for MinGW-w64 (a tarball,
# KESTA_QT_MINGW_SDK) unpacked into the build folder, the host's moc/rcc/uic of the same version
# (QT_HOST_PATH), a deploy step that lays out what the program needs beside it (windeployqt does
# not run on Linux), and Qt Test built from the same Qt's source for the window's tests.

set(KESTA_QT_MINGW_SDK "" CACHE FILEPATH "Qt for MinGW-w64 (qt6-base-*-x86_64-w64-mingw32.tar.xz) to build the window with")

# Unpacks the SDK once (again when the tarball changes) and makes it findable; sets
# KESTA_QT_MINGW_PREFIX, or leaves it empty when there is no SDK.
function(kesta_use_qt_mingw_sdk)
  set(KESTA_QT_MINGW_PREFIX "" PARENT_SCOPE)
  if(NOT KESTA_QT_MINGW_SDK OR NOT EXISTS "${KESTA_QT_MINGW_SDK}")
    return()
  endif()
  file(SHA256 "${KESTA_QT_MINGW_SDK}" sum)
  set(root "${CMAKE_BINARY_DIR}/qt-mingw")
  if(NOT EXISTS "${root}/${sum}.stamp")
    message(STATUS "Unpacking ${KESTA_QT_MINGW_SDK}")
    file(REMOVE_RECURSE "${root}")
    file(ARCHIVE_EXTRACT INPUT "${KESTA_QT_MINGW_SDK}" DESTINATION "${root}")
    file(TOUCH "${root}/${sum}.stamp")
  endif()
  file(GLOB prefix LIST_DIRECTORIES true "${root}/qt6-base-*")
  if(NOT EXISTS "${prefix}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "${KESTA_QT_MINGW_SDK} holds no Qt 6 for CMake")
  endif()
  # As the SDK's own toolchain file: the SDK is a find root, the host Qt gives the build tools.
  set(CMAKE_FIND_ROOT_PATH ${CMAKE_FIND_ROOT_PATH} "${prefix}" PARENT_SCOPE)
  set(CMAKE_PREFIX_PATH ${CMAKE_PREFIX_PATH} "${prefix}/lib/cmake" PARENT_SCOPE)
  set(QT_HOST_PATH "/usr" CACHE PATH "The host's Qt of the SDK's version (moc, rcc, uic)")
  set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake" CACHE PATH "The host Qt's CMake packages")
  if(NOT CMAKE_LIBRARY_ARCHITECTURE)
    set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/x86_64-linux-gnu/cmake" CACHE PATH "The host Qt's CMake packages" FORCE)
  endif()
  set(KESTA_QT_MINGW_PREFIX "${prefix}" PARENT_SCOPE)
endfunction()

# What the program needs beside it to start on a Windows machine without Qt: Qt's DLLs, the
# MinGW runtime they were built with, the platform and style plugins, Qt's Russian texts. Copied
# after each build (the tests run it from the build folder) and installed as the "window"
# component, one clean folder for the installer.
function(kesta_deploy_qt_mingw target)
  set(prefix "${KESTA_QT_MINGW_PREFIX}")
  set(dlls Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport libgcc_s_seh-1 libstdc++-6 libwinpthread-1)
  list(TRANSFORM dlls PREPEND "${prefix}/bin/")
  list(TRANSFORM dlls APPEND ".dll")
  # offscreen and minimal: headless runs (the tests); the Vista style: the native look.
  set(plugins platforms/qwindows platforms/qoffscreen platforms/qminimal styles/qwindowsvistastyle imageformats/qico)
  set(translation "${KESTA_QT_TRANSLATIONS_DIR}/qtbase_ru.qm")
  set(out "$<TARGET_FILE_DIR:${target}>")
  set(copy ${CMAKE_COMMAND} -E copy_if_different)
  set(commands COMMAND ${copy} ${dlls} "${out}")
  foreach(plugin IN LISTS plugins)
    get_filename_component(kind "${plugin}" DIRECTORY)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${out}/${kind}"
                         COMMAND ${copy} "${prefix}/plugins/${plugin}.dll" "${out}/${kind}/")
    install(FILES "${prefix}/plugins/${plugin}.dll" DESTINATION "${CMAKE_INSTALL_BINDIR}/${kind}" COMPONENT window)
  endforeach()
  if(EXISTS "${translation}")
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${out}/translations"
                         COMMAND ${copy} "${translation}" "${out}/translations/")
    install(FILES "${translation}" DESTINATION "${CMAKE_INSTALL_BINDIR}/translations" COMPONENT window)
  else()
    message(WARNING "${translation} is missing (qt6-translations-l10n): the standard dialogs will speak English")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} COMMENT "Laying Qt beside ${target}" VERBATIM)
  install(FILES ${dlls} DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT window)
  install(DIRECTORY "${prefix}/LICENSES/" DESTINATION "${CMAKE_INSTALL_DATADIR}/licenses/qt" COMPONENT window)
endfunction()
set(KESTA_QT_TRANSLATIONS_DIR "/usr/share/qt6/translations" CACHE PATH "Qt's translations of the SDK's version (qt6-translations-l10n)")

# Qt Test as a DLL for the window's tests, from Qt Test's sources of the SDK's version
# (<deps>/qttest/src/testlib) with the host's public headers of that version (they are the same
# on every system but for the feature list, written here for Windows).
function(kesta_add_qt_test_mingw deps)
  set(src "${deps}/qttest/src/testlib")
  set(inc "${CMAKE_BINARY_DIR}/qttest-include")
  set(host "/usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/qt6/QtTest")
  if(NOT EXISTS "${host}")
    set(host "/usr/include/x86_64-linux-gnu/qt6/QtTest")
  endif()
  file(GLOB public LIST_DIRECTORIES false "${host}/*")
  file(COPY ${public} DESTINATION "${inc}/QtTest")
  file(GLOB private "${src}/*_p.h" "${src}/3rdparty/*_p.h")
  file(COPY ${private} DESTINATION "${inc}/QtTest/private")
  file(WRITE "${inc}/QtTest/qttestlib-config.h"
    "#define QT_FEATURE_testlib_selfcover -1\n#define QT_FEATURE_itemmodeltester 1\n#define QT_FEATURE_valgrind -1\n")
  file(WRITE "${inc}/QtTest/private/qttestlib-config_p.h" "")
  set(sources qabstracttestlogger qasciikey qbenchmark qbenchmarkevent qbenchmarkmeasurement qbenchmarkmetric
      qbenchmarkperfevents qcsvbenchmarklogger qjunittestlogger qplaintestlogger qsignaldumper qtaptestlogger
      qteamcitylogger qtestblacklist qtestcase qtestdata qtestelement qtestelementattribute qtestjunitstreamer
      qtestlog qtestmouse qtestresult qtesttable qxmltestlogger qabstractitemmodeltester)
  list(TRANSFORM sources PREPEND "${src}/")
  list(TRANSFORM sources APPEND ".cpp")
  add_library(Qt6Test SHARED ${sources} "${inc}/QtTest/qtesteventloop.h" "${inc}/QtTest/qsignalspy.h")
  set_target_properties(Qt6Test PROPERTIES AUTOMOC ON PREFIX "" CXX_STANDARD 17)
  target_include_directories(Qt6Test SYSTEM PUBLIC "${inc}" "${inc}/QtTest")
  target_include_directories(Qt6Test PRIVATE "${src}" "${inc}/QtTest/private")
  target_compile_definitions(Qt6Test PRIVATE QT_BUILD_TESTLIB_LIB QT_USE_QSTRINGBUILDER QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_DATASTREAM QT_NO_FOREACH QT_NO_MESSAGELOGCONTEXT)
  # Qt's own code, built as Qt builds it: its warnings are not this project's.
  target_compile_options(Qt6Test PRIVATE -w)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  target_link_libraries(Qt6Test PUBLIC Qt6::Core PRIVATE Qt6::CorePrivate)
  add_library(Qt6::Test ALIAS Qt6Test)
endfunction()
